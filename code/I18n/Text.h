#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::i18n
{

//! Has a type record and nothing else: stored data may name the type.
class Text : public Object
{
	KORVANE_RTTI_CLASS;
};

}
