/*
 * Defines the type record by which states recognise an activation change.
 */
#include "Framework/State/ActivationAction.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.ActivationAction", ActivationAction, IAction)

}
