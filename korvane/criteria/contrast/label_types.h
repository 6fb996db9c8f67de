// The integer label types, shared by every criterion that takes labels: korvane/base/label_types.h.
#pragma once

#include <korvane/base/label_types.h>
