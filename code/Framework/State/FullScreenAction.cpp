/*
 * Defines the type record by which states recognise a full-screen change.
 */
#include "Framework/State/FullScreenAction.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.FullScreenAction", FullScreenAction, IAction)

}
