[Frame]
Width=i:-640
[]
Preferences File=s:/a b/c\=d\[1\]\\e\nf.ini
[We\]ird\=Sec]
k=s:
nul=s:a\0b
