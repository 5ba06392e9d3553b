#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::online
{

//! One leaderboard as the current user sees it: their rank and score, and a new score to upload.
class ILeaderboard : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! The user's global rank; 0 without an entry.
	virtual int32_t getRank() const = 0;

	virtual bool setScore(int32_t score) = 0;

	virtual int32_t getScore() const = 0;
};

}
