// The page's section on the joint locators: every primitive of each robot model as the simulated
// robot plays it (host/robot/robot_model.h), with its body part, meaning, unit, sensor-frame item
// and the engines that command it. Throws std::runtime_error for a primitive this file does not
// describe, so a primitive added to a model fails the page until it is.
#pragma once

#include <string>
#include <vector>

namespace host::motions_page {

std::string JointSection(const std::vector<std::string>& designs);

}  // namespace host::motions_page
