model
speed 3
time slow
runlength -1
