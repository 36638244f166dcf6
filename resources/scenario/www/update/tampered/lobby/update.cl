<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<checklist>
	<file path="changed.txt" size="24" ftime="1" md5="77ffc658a61c396074fd14ac60b57569" />
</checklist>
