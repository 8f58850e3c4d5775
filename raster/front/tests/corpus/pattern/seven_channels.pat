5 3 7
0.5 4
; seven channels
1 2 3 4 5
SAME_LINE_REPEAT 2
9 8 7 6 5
