# The main job's boot description. For now it boots two test objects that exchange a few
# messages; later the system objects, the robot objects and the client replace them.
model QBX-110
root ../../flashcard
time fast
runlength 1000
output ../../out
program Echo zelko_testobject
program Client zelko_testobject call:Echo:4:1,2,3 send:Echo:9 rbox:Echo:9 timer:8000
