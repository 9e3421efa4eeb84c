robot process
transport socket
program OVirtualRobot OVirtualRobot
robot in-kernel
robot inside
