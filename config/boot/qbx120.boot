# The main job's robot as a QBX-120 (bash scripts/run.sh --model QBX-120): the host's system objects
# and simulated robot, Kinex with its three motion engines (POSTRA the whole body, TRAKTA the head,
# GAITRA the legs; a QBX-120 has no tail, so SWAYKA runs but offers nothing and no line connects
# it), Rangix and Gravix reading the sensor frames, Chromix on the camera, and the scripted client,
# all playing config/scenarios/default.scn (zelko's --scenario FILE plays another). Its storage
# medium is flashcard-qbx120/, whose base-posture row rests the tail network at oNeutral.
model QBX-120
root ../../flashcard-qbx120
connections ../connect/robot-qbx120.conf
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
