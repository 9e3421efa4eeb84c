# The main job's boot description: the host's system objects and simulated robot, Kinex with its
# four motion engines (POSTRA the whole body, TRAKTA the head, GAITRA the legs, SWAYKA the tail),
# Rangix and Gravix reading the sensor frames, Chromix on the camera, and the scripted client, all
# playing config/scenarios/default.scn (zelko's --scenario FILE plays another; config/boot/qbx120.boot
# is the same robot as a QBX-120).
model QBX-110
root ../../flashcard
connections ../connect/robot-qbx110.conf
scenario ../scenarios/default.scn
time fast
runlength 23000
output ../../out
program OServiceManager OServiceManager
program OSystemLogger OSystemLogger
program FileSystemManager FileSystemManager
program ODesignedRobot ODesignedRobot
program OVirtualRobot OVirtualRobot
program Kinex kinex
program POSTRA postra
program TRAKTA trakta
program GAITRA gaitra
program SWAYKA swayka
program Rangix rangix
program Gravix gravix
program Chromix chromix
program Client kinex_client
