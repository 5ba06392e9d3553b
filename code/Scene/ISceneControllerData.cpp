/*
 * Supplies the run-time type record for stored scene controllers, based on ISerializable.
 */
#include "Scene/ISceneControllerData.h"

namespace korvane::scene
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.scene.ISceneControllerData", ISceneControllerData, ISerializable)

}
