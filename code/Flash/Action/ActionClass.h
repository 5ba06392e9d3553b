#pragma once

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"

namespace korvane::flash
{

/*! A class object: calling it, with or without the new operator, constructs. Built-in and game
 * classes derive from it, keep one process-wide instance, and hold their prototype (native
 * methods from createNativeMethod, constants, accessor properties) as the member "prototype".
 */
class ActionClass : public ActionFunction
{
	KORVANE_RTTI_CLASS;

public:
	explicit ActionClass(const std::wstring& className);

	//! A new instance, or whatever the class answers to being called.
	virtual ActionValue construct(ActionContext* context, const ActionValueArray& args) = 0;

	ActionValue call(ActionFrame* callerFrame, ActionObject* self) override;

	ActionValue callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args) override;

protected:
	/*! The process-wide instance of a class, made on first use. The object is stored before its
	 * prototype is built, so that a request made while building (native functions ask for the
	 * Function class, prototypes for the Object class) gets it as it stands instead of building
	 * twice. Never released: the built-in classes and their prototypes refer to one another. Made
	 * outside any movie, even when a movie's script first asks for it: no movie owns the class, its
	 * objects or its names, nor is charged for them.
	 */
	template <typename Class>
	static Ref<Class> getSingleInstance()
	{
		static Class* s_instance = nullptr;
		if (!s_instance)
		{
			const ActionContext::ObjectScope shared(nullptr);
			s_instance = new Class();
			s_instance->addReference();
			static_cast<ActionClass*>(s_instance)->createPrototype();
		}
		return Ref<Class>(s_instance);
	}

	//! Builds the prototype and stores it as the member "prototype".
	virtual void createPrototype() = 0;
};

}
