#pragma once

#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Script/Any.h"

namespace korvane::script
{

/*! One native class as scripts see it: the type it exports, its constructor, its methods by id
 * (a method may take several argument counts), a handler for names it does not list, and its
 * properties. Read-only once registered with the script manager.
 */
class IScriptClass : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual const TypeInfo& getExportType() const = 0;

	virtual bool haveConstructor() const = 0;

	//! A new instance from the script's arguments, or null.
	virtual Ref<Object> construct(uint32_t argc, const Any* argv) const = 0;

	virtual uint32_t getMethodCount() const = 0;

	//! Method ids run from 0 to getMethodCount() - 1.
	virtual std::wstring getMethodName(uint32_t methodId) const = 0;

	virtual Any invoke(Object* object, uint32_t methodId, uint32_t argc, const Any* argv) const = 0;

	//! A method the class does not list; void when the class has no handler for such names.
	virtual Any invokeByName(Object* object, const std::wstring& methodName, uint32_t argc, const Any* argv) const = 0;

	virtual uint32_t getPropertyCount() const = 0;

	virtual std::wstring getPropertyName(uint32_t propertyId) const = 0;

	virtual Any getPropertyValue(Object* object, uint32_t propertyId) const = 0;

	virtual void setPropertyValue(Object* object, uint32_t propertyId, const Any& value) const = 0;
};

}
