/*
 * Creates objects from type records and looks the records up in one registry shared by the whole
 * process. Creation by name finds the record, asks its factory for an object and hands that out in
 * a counted reference. A missing record or an empty result ends in an error line and an empty
 * reference.
 */
#include <algorithm>
#include <cstring>
#include "Core/Assert.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Rtti/TypeRegistry.h"

namespace korvane
{
namespace
{

// Filled during static initialisation, read-only afterwards. Constant-initialised, so records of
// any translation unit may register before this one's dynamic initialisers have run.
constinit TypeRegistry g_registry;

}

int32_t TypeInstanceFactory<void>::addReference() const
{
	return m_referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void TypeInstanceFactory<void>::release() const
{
	// fetch_sub returns the count before the decrement, so 1 means this was the last reference.
	if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}

TypeInfo::TypeInfo(const wchar_t* name, uint32_t size, int32_t version, bool editable, const TypeInfo* base,
	TypeInstanceFactory<>* factory) noexcept
	: m_name(name), m_size(size), m_version(version), m_editable(editable), m_base(base), m_factory(factory)
{
}

TypeInfo::~TypeInfo()
{
	// Gives back the reference the constructor took over without adding one.
	if (m_factory)
	{
		m_factory->release();
		m_factory = nullptr;
	}
}

Ref<Object> TypeInfo::createInstance() const
{
	// The new object starts at count 0; the Ref raises it to 1 and so owns it.
	return Ref<Object>(m_factory ? m_factory->createInstance() : nullptr);
}

Ref<Object> TypeInfo::createInstanceByName(std::wstring_view name)
{
	const TypeInfo* type = find(name);
	if (!type)
	{
		std::wstring line = L"Unable to instantiate \"";
		line += name;
		line += L"\"; no such type";
		core::writeErrorLine(line);
		return {};
	}

	Ref<Object> object = type->createInstance();
	if (!object)
	{
		std::wstring line = L"Unable to instantiate \"";
		line += name;
		line += L"\"; type abstract";
		core::writeErrorLine(line);
		return {};
	}
	return object;
}

void TypeInfo::registerType(const TypeInfo* type)
{
	g_registry.insert(type);
}

const TypeInfo* TypeInfo::find(std::wstring_view name)
{
	return g_registry.find(name);
}

void TypeInfo::findAllOf(const TypeInfo& base, std::vector<const TypeInfo*>& outTypes)
{
	g_registry.findAllOf(base, outTypes);
}

void forceLinkType(const TypeInfo& type)
{
	wchar_t buffer[256];
	// Leaves room for the terminator: a 300-character name copies 255, and the zero goes to
	// buffer[255].
	const std::size_t length = std::min<std::size_t>(std::wcslen(type.getName()), 255);
	std::wmemcpy(buffer, type.getName(), length);
	buffer[length] = 0;
}

}
