// docs/motions.md: what the robot can do, per model and body part, written from the registrations
// the engines sent on each model and the base-posture rows of the storage medium.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/tools/motions_page/part_network.h"
#include "host/tools/motions_page/registrations.h"

namespace host::motions_page {

// Whole body, head, legs, tail.
using BaseRow = std::array<std::string, 4>;

struct ModelRegistrations {
  std::string design;  // "QBX-110"
  std::vector<Registration> registrations;
  std::string basePath;  // the model's base-posture file, as the page names it
  std::vector<BaseRow> baseRows;
};

// The page; throws std::runtime_error when the inputs do not make one (a motion without its
// ending written, an example block that does not read back, a primitive without a description).
std::string WritePage(const std::vector<ModelRegistrations>& models);

// The postures of one part: how each is reached from oNeutral, the motions that leave it, and
// that only an emergency stop leaves a posture no motion leaves.
std::string PostureTable(const PartNetwork& net);

// "Between the whole body and the parts": each model's base-posture rows (models whose rows are the
// same share a table) and, per model, the row names that are no posture of its networks.
std::string BaseSection(const std::vector<ModelRegistrations>& models);

// The first ten rows of a base-posture file (four names a line; shorter lines end the rows, as
// Kinex reads them); false with "FILE: cannot read" when it cannot be read.
bool ReadBaseRows(const std::string& path, std::vector<BaseRow>* rows, std::string* error);

}  // namespace host::motions_page
