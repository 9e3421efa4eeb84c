watchdog 5
limit regions 3
limit region-bytes 4096
limit messages 2
limit reply-boxes 1
limit timers 9
program A zelko_testobject call:B:4:1 ../x/y.scn
program B ./b --opt
input B in.txt
