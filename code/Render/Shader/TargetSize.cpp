/*
 * Describes a node with one output and no inputs, hence the null input table.
 */
#include "Render/Shader/TargetSize.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.TargetSize", 0, TargetSize, ImmutableNode)

TargetSize::TargetSize()
:	ImmutableNode(nullptr, OutputPins)
{
}

}
