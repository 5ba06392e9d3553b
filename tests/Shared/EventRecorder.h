#pragma once

#include <map>
#include <string>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::script
{
class IScriptManager;
}

namespace game::test
{

using namespace korvane;

//! Collects the events that scripts report, naming the objects they pass.
class EventRecorder : public Object
{
	KORVANE_RTTI_CLASS;

public:
	void name(Object* object, const std::wstring& name) { m_names[object] = name; }

	std::wstring nameOf(Object* object) const
	{
		auto it = m_names.find(object);
		return object ? (it != m_names.end() ? it->second : L"?") : L"nil";
	}

	void note(const std::wstring& event, Object* self, Object* context);

	void noteOther(const std::wstring& event, Object* self, Object* context, Object* other);

	void noteTime(const std::wstring& event, Object* self, Object* context, float time);

	void noteOtherTime(const std::wstring& event, Object* self, Object* context, Object* other, float time);

	//! Any text a script reports.
	void noteText(const std::wstring& text);

	//! Destroys a game entity, as a level script's native call may.
	void destroy(Object* object);

	//! The lines without those of the given events.
	std::vector<std::wstring> without(const std::vector<std::wstring>& events) const;

	//! Registers its script class: note, noteOther, noteTime, noteOtherTime, noteText, nameOf, destroy.
	static void registerClass(script::IScriptManager* scriptManager);

	std::vector<std::wstring> lines;
	//! The time each line reported; NaN for a line without one.
	std::vector<float> times;

private:
	void add(const std::wstring& line, float time);

	std::map<Object*, std::wstring> m_names;
};

}
