<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<checklist>
	<file path="readme.txt" size="56" ftime="1765800000" md5="87a1928a5d33fe8876c6e1335678aff2" />
	<file path="res\牌面.txt" size="20" ftime="1765800001" md5="c8e76020cc16261c30ed136e42cf3a4c" />
</checklist>
