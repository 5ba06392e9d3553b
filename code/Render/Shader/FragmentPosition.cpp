/*
 * Defines a source node: the null input table leaves it with a single output pin.
 */
#include "Render/Shader/FragmentPosition.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.FragmentPosition", 0, FragmentPosition, ImmutableNode)

FragmentPosition::FragmentPosition()
:	ImmutableNode(nullptr, OutputPins)
{
}

}
