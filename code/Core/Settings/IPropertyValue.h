#pragma once

#include "Core/Serialization/ISerializable.h"

namespace korvane
{

/*! One value of the settings tree: a boolean, number, string, string list, colour or a group
 * of further named values. Every kind stores its data as the single member "value".
 */
class IPropertyValue : public ISerializable
{
	KORVANE_RTTI_CLASS;
};

}
