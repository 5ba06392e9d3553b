/*
 * Gives the abstract grain interface its runtime type information, based on ISerializable.
 */
#include "Sound/Grains/IGrain.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.IGrain", IGrain, ISerializable)

}
