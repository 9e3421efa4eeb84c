model QBX-120
scenario ../scenarios/default.scn
program OVirtualRobot OVirtualRobot
program Client kinex_client
