<?xml version="1.0" encoding="UTF-8" ?>
<checklist>
	<file path="..\..\evil.txt" size="5" ftime="1" md5="78b9861f74e15d7d0f077ba22421b8e4" />
</checklist>
