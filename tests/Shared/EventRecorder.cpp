#include <cmath>
#include "Script/AutoScriptClass.h"
#include "Script/IScriptManager.h"
#include "Shared/Entity/GameEntity.h"
#include "EventRecorder.h"

namespace game::test
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.test.EventRecorder", EventRecorder, Object)

void EventRecorder::note(const std::wstring& event, Object* self, Object* context)
{
	add(event + L" " + nameOf(self) + L" " + nameOf(context), std::nanf(""));
}

void EventRecorder::noteOther(const std::wstring& event, Object* self, Object* context, Object* other)
{
	add(event + L" " + nameOf(self) + L" " + nameOf(context) + L" " + nameOf(other), std::nanf(""));
}

void EventRecorder::noteTime(const std::wstring& event, Object* self, Object* context, float time)
{
	add(event + L" " + nameOf(self) + L" " + nameOf(context), time);
}

void EventRecorder::noteOtherTime(const std::wstring& event, Object* self, Object* context, Object* other, float time)
{
	add(event + L" " + nameOf(self) + L" " + nameOf(context) + L" " + nameOf(other), time);
}

void EventRecorder::noteText(const std::wstring& text)
{
	add(text, std::nanf(""));
}

void EventRecorder::add(const std::wstring& line, float time)
{
	lines.push_back(line);
	times.push_back(time);
}

void EventRecorder::destroy(Object* object)
{
	if (GameEntity* entity = checkedCast<GameEntity>(object))
		entity->destroy();
}

std::vector<std::wstring> EventRecorder::without(const std::vector<std::wstring>& events) const
{
	std::vector<std::wstring> out;
	for (const std::wstring& line : lines)
	{
		bool skip = false;
		for (const std::wstring& event : events)
			skip = skip || line.compare(0, event.size() + 1, event + L" ") == 0;
		if (!skip)
			out.push_back(line);
	}
	return out;
}

void EventRecorder::registerClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<EventRecorder>> recorderClass = new script::AutoScriptClass<EventRecorder>();
	recorderClass->addMethod(L"note", &EventRecorder::note);
	recorderClass->addMethod(L"noteOther", &EventRecorder::noteOther);
	recorderClass->addMethod(L"noteTime", &EventRecorder::noteTime);
	recorderClass->addMethod(L"noteOtherTime", &EventRecorder::noteOtherTime);
	recorderClass->addMethod(L"noteText", &EventRecorder::noteText);
	recorderClass->addMethod(L"nameOf", &EventRecorder::nameOf);
	recorderClass->addMethod(L"destroy", &EventRecorder::destroy);
	scriptManager->registerClass(recorderClass);
}

}
