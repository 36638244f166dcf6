<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<checklist>
	<file path="present.txt" size="9" ftime="1" md5="0cc6e42cbad5dfa172f6ace84526ebd2" />
	<file path="missing.txt" size="14" ftime="2" md5="f53e2e7f90fd1cd4dade5b3a66d5aacd" />
</checklist>
