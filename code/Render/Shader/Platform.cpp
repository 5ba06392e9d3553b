/*
 * Registers a node with nine inputs and one output, eight of the inputs for named platforms. Pin
 * names are matched whole by findInputPin, so the spaces in them count.
 */
#include "Render/Shader/Platform.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"DX9", true },
	{ L"DX9 Xbox360", true },
	{ L"DX10", true },
	{ L"DX11", true },
	{ L"OpenGL", true },
	{ L"OpenGL ES2", true },
	{ L"GCM", true },
	{ L"Software", true },
	{ L"Other", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Platform", 0, Platform, ImmutableNode)

Platform::Platform()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
