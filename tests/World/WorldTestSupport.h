#pragma once

#include <cmath>
#include <string>
#include "Common/RoundTrip.h"
#include "Common/VectorChecks.h"
#include "Core/Math/Aabb.h"
