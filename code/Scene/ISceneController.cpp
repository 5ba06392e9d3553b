/*
 * Supplies the run-time type record for the scene controller interface, based on Object.
 */
#include "Scene/ISceneController.h"

namespace korvane::scene
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.scene.ISceneController", ISceneController, Object)

}
