/*
 * Gives modifiers without settings a serialize that succeeds untouched.
 */
#include "Spray/Modifier.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.Modifier", Modifier, ISerializable)

bool Modifier::serialize(ISerializer&)
{
	return true;
}

}
