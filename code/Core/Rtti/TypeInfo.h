#pragma once

#include <cstdint>
#include <string_view>
#include <vector>
#include "Core/Object.h"

// Every class derived from Object has one type record. In the class declaration:
//
//     class IStream : public Object
//     {
//         KORVANE_RTTI_CLASS;        // leaves the access at public
//     public:
//         ...
//     };
//
// and in its source file, once, with the type name, the class and its base class:
//
//     KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IStream", IStream, Object)
//         no instance factory, version 0 (interfaces, abstract classes, classes made directly);
//     KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyGroup", 0, PropertyGroup, PropertyValue)
//         with an instance factory (default constructor) and a version;
//     KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.LevelInfo", 2, LevelInfo, ISerializable)
//         as the factory form, marked editable (content classes);
//     KORVANE_IMPLEMENT_RTTI_VERSION_CLASS(L"korvane.Foo", 3, Foo, Object)
//         no instance factory, with a version.
//
// The class argument may be qualified (db::Database). The record registers itself before main.
// A class created only by name from another library should be named with forceLinkType so that
// its object file, and with it the registration, is linked.

namespace korvane
{

template <typename T = void> class TypeInstanceFactory;

// Makes a default instance of one class. Allocated on the system heap; deleted at the last release.
template <>
class TypeInstanceFactory<void> : public RefCountedBase
{
public:
	int32_t addReference() const override;

	void release() const override;

	// A new object (no references yet) or null.
	virtual Object* createInstance() const = 0;

private:
	mutable std::atomic<int32_t> m_referenceCount{ 0 };
};

template <typename T>
class TypeInstanceFactory final : public TypeInstanceFactory<void>
{
public:
	Object* createInstance() const override { return new T(); }
};

class TypeInfo
{
public:
	// Takes over one reference to the factory (null for none).
	TypeInfo(const wchar_t* name, uint32_t size, int32_t version, bool editable, const TypeInfo* base,
		TypeInstanceFactory<>* factory) noexcept;

	~TypeInfo();

	TypeInfo(const TypeInfo&) = delete;
	TypeInfo& operator=(const TypeInfo&) = delete;

	const wchar_t* getName() const { return m_name; }
	uint32_t getSize() const { return m_size; }
	int32_t getVersion() const { return m_version; }
	bool isEditable() const { return m_editable; }
	const TypeInfo* getBase() const { return m_base; }
	const TypeInstanceFactory<>* getInstanceFactory() const { return m_factory; }

	// A new default instance, or empty when the type has no factory or memory ran out.
	Ref<Object> createInstance() const;

	// As createInstance from the registered record of that name; an unknown or abstract type
	// writes one line to the error log.
	static Ref<Object> createInstanceByName(std::wstring_view name);

	static void registerType(const TypeInfo* type);

	static const TypeInfo* find(std::wstring_view name);

	// Appends every registered record of `base` or a class derived from it, in registry order.
	static void findAllOf(const TypeInfo& base, std::vector<const TypeInfo*>& outTypes);

private:
	const wchar_t* m_name;
	uint32_t m_size;
	int32_t m_version;
	bool m_editable;
	const TypeInfo* m_base;
	TypeInstanceFactory<>* m_factory;
};

// Names the record so that the class's object file is linked; does nothing else.
void forceLinkType(const TypeInfo& type);

namespace detail
{

template <typename T, bool Factory>
TypeInstanceFactory<>* makeInstanceFactory()
{
	if constexpr (Factory)
	{
		auto* factory = new TypeInstanceFactory<T>();
		factory->addReference();
		return factory;
	}
	else
		return nullptr;
}

struct TypeRegistrar
{
	explicit TypeRegistrar(const TypeInfo& type) { TypeInfo::registerType(&type); }
};

}

}

#define KORVANE_RTTI_CONCAT_INNER(a, b) a##b
#define KORVANE_RTTI_CONCAT(a, b) KORVANE_RTTI_CONCAT_INNER(a, b)

#define KORVANE_RTTI_CLASS \
public: \
	const ::korvane::TypeInfo& getTypeInfo() const override; \
	static const ::korvane::TypeInfo& getClassTypeInfo()

#define KORVANE_IMPLEMENT_RTTI_TYPE(NAME, VERSION, EDITABLE, FACTORY, CLASS, BASE) \
	const ::korvane::TypeInfo& CLASS::getClassTypeInfo() \
	{ \
		static ::korvane::TypeInfo s_type(NAME, sizeof(CLASS), VERSION, EDITABLE, &BASE::getClassTypeInfo(), \
			::korvane::detail::makeInstanceFactory<CLASS, FACTORY>()); \
		return s_type; \
	} \
	const ::korvane::TypeInfo& CLASS::getTypeInfo() const { return CLASS::getClassTypeInfo(); } \
	namespace { const ::korvane::detail::TypeRegistrar KORVANE_RTTI_CONCAT(s_typeRegistrar, __COUNTER__)(CLASS::getClassTypeInfo()); }

#define KORVANE_IMPLEMENT_RTTI_CLASS(NAME, CLASS, BASE) \
	KORVANE_IMPLEMENT_RTTI_TYPE(NAME, 0, false, false, CLASS, BASE)

#define KORVANE_IMPLEMENT_RTTI_VERSION_CLASS(NAME, VERSION, CLASS, BASE) \
	KORVANE_IMPLEMENT_RTTI_TYPE(NAME, VERSION, false, false, CLASS, BASE)

#define KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(NAME, VERSION, CLASS, BASE) \
	KORVANE_IMPLEMENT_RTTI_TYPE(NAME, VERSION, false, true, CLASS, BASE)

#define KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(NAME, VERSION, CLASS, BASE) \
	KORVANE_IMPLEMENT_RTTI_TYPE(NAME, VERSION, true, true, CLASS, BASE)
