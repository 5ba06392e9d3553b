#pragma once

#include "Core/Ref.h"
#include "Database/Remote/Messages/MsgStatus.h"

namespace korvane::db
{

//! A status reply counts as success only when it arrived and holds 0.
inline bool succeeded(const Ref<MsgStatus>& status)
{
	return status && status->getStatus() == 0;
}

}
