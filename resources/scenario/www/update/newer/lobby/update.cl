<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<checklist>
	<file path="readme-update.txt" size="32" ftime="1765700000" md5="849a6faadb26a3c334a736eb3a4ab2e3" />
	<file path="LobbyDate\更新说明.txt" size="44" ftime="1765700001" md5="d5213685f121f261fd950c1ba3a51434" />
	<file path="resource\update\Banner.TXT" size="11" ftime="1765700002" md5="f209cae83941139e6da2ed64d18bc819" />
</checklist>
