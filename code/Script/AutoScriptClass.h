#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Script/AutoScriptBinders.h"
#include "Script/IScriptClass.h"

namespace korvane::script
{

/*! Describes the native class T to scripts from its member functions (or static functions taking
 * a T* first). A method name may carry one binder per argument count; a call with a count no
 * binder takes returns void. Every call first checks that the object is a T; an object of
 * another class gets void and a warning.
 *
 *     Ref<AutoScriptClass<Door>> door = new AutoScriptClass<Door>();
 *     door->addMethod(L"open", &Door::open);
 *     door->addMethod(L"open", &Door::openSlowly);   // the same name with another count
 *     scriptManager->registerClass(door);
 *
 * Built once at start-up and only read afterwards. Reports the type record of IScriptClass.
 */
template <typename T>
class AutoScriptClass : public IScriptClass
{
public:
	using UnknownMethod = Any (T::*)(const std::wstring& methodName, uint32_t argc, const Any* argv);

	//! Stores the binder under the name at the index of its argument count, replacing one there.
	void addMethod(const std::wstring& name, uint32_t argc, std::unique_ptr<detail::IMethodBinder<T>> binder)
	{
		MethodEntry* entry = nullptr;
		for (MethodEntry& method : m_methods)
		{
			if (method.name == name)
			{
				entry = &method;
				break;
			}
		}
		if (!entry)
		{
			m_methods.push_back(MethodEntry{ name, {} });
			entry = &m_methods.back();
		}
		if (entry->binders.size() < argc + 1)
			entry->binders.resize(argc + 1);
		entry->binders[argc] = std::move(binder);
	}

	template <typename F>
	void addMethod(const std::wstring& name, F function)
	{
		addMethod(name, detail::Callable<F>::Arity, std::make_unique<detail::MethodBinder<T, F>>(function));
	}

	//! Scripts may make instances with T's constructor taking these parameters.
	template <typename... P>
	void addConstructor()
	{
		setConstructor(uint32_t(sizeof...(P)), std::make_unique<detail::ConstructorBinder<T, P...>>());
	}

	//! Scripts may make instances with a static function returning a T* or a Ref<T>.
	template <typename R, typename... P>
	void addConstructor(R (*function)(P...))
	{
		setConstructor(uint32_t(sizeof...(P)), std::make_unique<detail::FactoryBinder<R, P...>>(function));
	}

	//! Serves the method names the class does not list.
	void setUnknownMethod(UnknownMethod handler) { m_unknownMethod = handler; }

	//! A property read through the getter and written through the setter (none: read-only).
	template <typename G, typename S = std::nullptr_t>
	void addProperty(const std::wstring& name, G getter, S setter = nullptr)
	{
		m_properties.push_back(PropertyEntry{ name, std::make_unique<detail::PropertyBinder<T, G, S>>(getter, setter) });
	}

	const TypeInfo& getExportType() const override { return T::getClassTypeInfo(); }

	bool haveConstructor() const override { return !m_constructors.empty(); }

	Ref<Object> construct(uint32_t argc, const Any* argv) const override
	{
		if (argc < m_constructors.size() && m_constructors[argc])
			return m_constructors[argc]->construct(argv);
		return nullptr;
	}

	uint32_t getMethodCount() const override { return uint32_t(m_methods.size()); }

	std::wstring getMethodName(uint32_t methodId) const override
	{
		return methodId < m_methods.size() ? m_methods[methodId].name : std::wstring();
	}

	Any invoke(Object* object, uint32_t methodId, uint32_t argc, const Any* argv) const override
	{
		if (methodId >= m_methods.size())
			return Any();
		const MethodEntry& method = m_methods[methodId];
		if (argc >= method.binders.size() || !method.binders[argc])
			return Any();
		T* self = asBound(object, method.name.c_str());
		return self ? method.binders[argc]->call(self, argv) : Any();
	}

	Any invokeByName(Object* object, const std::wstring& methodName, uint32_t argc, const Any* argv) const override
	{
		if (!m_unknownMethod)
			return Any();
		T* self = asBound(object, methodName.c_str());
		return self ? (self->*m_unknownMethod)(methodName, argc, argv) : Any();
	}

	uint32_t getPropertyCount() const override { return uint32_t(m_properties.size()); }

	std::wstring getPropertyName(uint32_t propertyId) const override
	{
		return propertyId < m_properties.size() ? m_properties[propertyId].name : std::wstring();
	}

	Any getPropertyValue(Object* object, uint32_t propertyId) const override
	{
		if (propertyId >= m_properties.size())
			return Any();
		T* self = asBound(object, m_properties[propertyId].name.c_str());
		return self ? m_properties[propertyId].binder->get(self) : Any();
	}

	void setPropertyValue(Object* object, uint32_t propertyId, const Any& value) const override
	{
		if (propertyId >= m_properties.size())
			return;
		if (T* self = asBound(object, m_properties[propertyId].name.c_str()))
			m_properties[propertyId].binder->set(self, value);
	}

private:
	struct MethodEntry
	{
		std::wstring name;
		std::vector<std::unique_ptr<detail::IMethodBinder<T>>> binders;
	};

	struct PropertyEntry
	{
		std::wstring name;
		std::unique_ptr<detail::IPropertyBinder<T>> binder;
	};

	std::vector<std::unique_ptr<detail::IConstructorBinder>> m_constructors;
	std::vector<MethodEntry> m_methods;
	std::vector<PropertyEntry> m_properties;
	UnknownMethod m_unknownMethod = nullptr;

	void setConstructor(uint32_t argc, std::unique_ptr<detail::IConstructorBinder> binder)
	{
		if (m_constructors.size() < argc + 1)
			m_constructors.resize(argc + 1);
		m_constructors[argc] = std::move(binder);
	}

	//! The object as a T, or null with a warning: scripts can hand any object to any method.
	static T* asBound(Object* object, const wchar_t* methodName)
	{
		const TypeInfo& expected = T::getClassTypeInfo();
		if (object && isTypeOf(object->getTypeInfo(), expected))
			return static_cast<T*>(object);
		detail::warnCallType(methodName, object, expected);
		return nullptr;
	}
};

}
