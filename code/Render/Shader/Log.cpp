/*
 * Defines a one-input node whose base is a stored setting, not a pin. The base is serialized by
 * key name and also gives the information text.
 */
#include "Render/Shader/Log.h"

#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

// The null name ends the table; a new base needs a row before it and a case in getInformation().
const EnumMember<Log::Base>::Key BaseKeys[] = {
	{ L"LbTwo", Log::LbTwo },
	{ L"LbTen", Log::LbTen },
	{ L"LbNatural", Log::LbNatural },
	{ nullptr, Log::LbTwo }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Log", 0, Log, ImmutableNode)

Log::Log()
:	ImmutableNode(InputPins, OutputPins)
{
}

std::wstring Log::getInformation() const
{
	switch (m_base)
	{
	case LbTwo:
		return L"2";
	case LbTen:
		return L"10";
	case LbNatural:
		return L"e";
	}
	// Reached only when m_base holds none of the three values.
	return std::wstring();
}

bool Log::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// Unlike the other nodes, a base that is not one of the three fails the node.
	return serializer >> EnumMember<Base>(L"base", m_base, BaseKeys);
}

}
