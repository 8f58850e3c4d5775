#pragma once
// The family-A models after the first: each plug-in runs the front end with one of them.

#include "family_a_model.h"

const FamilyAModel& HalftoneA2Model();
const FamilyAModel& HalftoneA3Model();
const FamilyAModel& HalftoneA4Model();
