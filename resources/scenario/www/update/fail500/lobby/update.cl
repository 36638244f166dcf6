<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<checklist>
	<file path="present.txt" size="9" ftime="1" md5="0cc6e42cbad5dfa172f6ace84526ebd2" />
	<file path="server-error.txt" size="19" ftime="2" md5="f9f05f8d45b18e691cae8f969bdac9b9" />
</checklist>
