# The main job's boot description: the host's system objects and simulated robot, Kinex with POSTRA
# for the whole body and stand-in engines for the head, legs and tail, and the scripted client, all
# playing config/scenarios/default.scn.
model QBX-110
root ../../flashcard
connections ../connect/robot-qbx110.conf
time fast
runlength 17000
output ../../out
program OServiceManager OServiceManager
program OSystemLogger OSystemLogger
program FileSystemManager FileSystemManager
program ODesignedRobot ODesignedRobot
program OVirtualRobot OVirtualRobot --scenario config/scenarios/default.scn
program Kinex kinex
program POSTRA postra
program HeadEngine standin_engine HeadEngine config/standin/head.engine
program LegsEngine standin_engine LegsEngine config/standin/legs.engine
program TailEngine standin_engine TailEngine config/standin/tail.engine
program Client kinex_client config/scenarios/default.scn
