/*
 * Answers a head-up movie's questions about the running level and tells its listeners of score
 * changes. Each query method recovers the class from "this", follows the game context to the data
 * it needs and returns a number as a float; a missing link on the way gives a default instead of
 * an error. Scripts fill m_listeners through addListener and removeListener, and notifyScoreUpdate
 * runs the handlers of the objects in it. The class should be made with createGameClass, since the
 * constructor does not call createPrototype.
 */
#include "Shared/Movie/As_qel_quibra_Game.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValuePoolMark.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Movie/MovieArguments.h"
#include "Shared/Parameters.h"

using namespace korvane;
using namespace korvane::flash;

namespace game
{
namespace
{

As_qel_quibra_Game* gameOf(const CallArgs& ca)
{
	return checkedCast<As_qel_quibra_Game>(static_cast<Object*>(ca.self));
}

// Methods with a fixed argument count go through this form, so they may index ca.args without a
// further check. addListener and removeListener use the other form and accept extra arguments.
As_qel_quibra_Game* gameOf(const CallArgs& ca, uint32_t argumentCount)
{
	return ca.args.size() == argumentCount ? gameOf(ca) : nullptr;
}

// A non-null result also proves that the context is non-null; callers rely on this when they go on
// to use m_gameContext without a check.
GameEnvironment* gameEnvironmentOf(const GameContext* context)
{
	return context ? context->getGameEnvironment() : nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.As_qel_quibra_Game", As_qel_quibra_Game, korvane::flash::ActionClass)

As_qel_quibra_Game::As_qel_quibra_Game(GameContext* gameContext)
	: ActionClass(L"Game")
	, m_gameContext(gameContext)
{
}

As_qel_quibra_Game::~As_qel_quibra_Game() = default;

ActionValue As_qel_quibra_Game::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void As_qel_quibra_Game::createPrototype()
{
	Ref<ActionObject> prototype = new ActionObject();
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"addListener", ActionValue(createNativeMethod(&Game_addListener)));
	prototype->setMember(L"removeListener", ActionValue(createNativeMethod(&Game_removeListener)));
	prototype->setMember(L"setParameter", ActionValue(createNativeMethod(&Game_setParameter)));
	prototype->setMember(L"getParameter", ActionValue(createNativeMethod(&Game_getParameter)));
	prototype->setMember(L"getCurrentHighScore", ActionValue(createNativeMethod(&Game_getCurrentHighScore)));
	prototype->setMember(L"getCurrentLevel", ActionValue(createNativeMethod(&Game_getCurrentLevel)));
	prototype->setMember(L"getCurrentGroup", ActionValue(createNativeMethod(&Game_getCurrentGroup)));
	prototype->setMember(L"getCurrentTheme", ActionValue(createNativeMethod(&Game_getCurrentTheme)));
	setMember(L"prototype", ActionValue(prototype));
}

void As_qel_quibra_Game::notifyScoreUpdate(ActionContext* context) const
{
	if (!context)
		return;
	// A copy, because a handler may call addListener or removeListener and change m_listeners
	// during the loop.
	const RefArray<ActionObject> listeners = m_listeners;
	for (ActionObject* listener : listeners)
	{
		ActionValue member;
		if (!listener->getMember(L"onScoreUpdate", member))
			continue;
		Ref<ActionFunction> function = member.getFunction();
		if (!function)
			continue;
		// Declared before the frame, so that the frame is destroyed first; both are made anew for
		// each listener called.
		ActionValuePoolMark mark(context->getPool());
		ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
		function->call(&frame, listener);
	}
}

void As_qel_quibra_Game::findLevel(int32_t& outGroup, int32_t& outLevel) const
{
	// These values stand when the context, environment or description is missing.
	outGroup = 0;
	outLevel = 0;
	const GameEnvironment* gameEnvironment = gameEnvironmentOf(m_gameContext);
	const StaticGameInfo* description = gameEnvironment ? gameEnvironment->getStaticGameInfo() : nullptr;
	if (description && !description->findLevel(m_gameContext->getLevelGuid(), outGroup, outLevel))
	{
		// Cleared again in case the failed lookup wrote to them.
		outGroup = 0;
		outLevel = 0;
	}
}

void As_qel_quibra_Game::Game_addListener(CallArgs& ca)
{
	As_qel_quibra_Game* self = gameOf(ca);
	if (!self || ca.args.size() < 1)
		return;
	// Duplicates are not filtered: an object added twice has its handler called twice per
	// notification.
	if (Ref<ActionObject> listener = ca.args[0].asObject())
		self->m_listeners.push_back(listener);
}

void As_qel_quibra_Game::Game_removeListener(CallArgs& ca)
{
	As_qel_quibra_Game* self = gameOf(ca);
	if (!self || ca.args.size() < 1 || !ca.args[0].isObject())
		return;
	self->m_listeners.remove(ca.args[0].getObject());
}

void As_qel_quibra_Game::Game_setParameter(CallArgs& ca)
{
	const As_qel_quibra_Game* self = gameOf(ca, 2);
	Parameters* parameters = self && self->m_gameContext ? self->m_gameContext->getParameters() : nullptr;
	// Without a context or parameters the value is dropped. A fraction is cut off, so 2.9 is
	// stored as 2.
	if (parameters)
		parameters->set(ca.args[0].asString(), movieInteger(ca.args[1]));
}

void As_qel_quibra_Game::Game_getParameter(CallArgs& ca)
{
	const As_qel_quibra_Game* self = gameOf(ca, 1);
	if (!self)
		return;
	// A missing context or missing parameters gives 0, whereas a wrong argument count has already
	// left the result undefined.
	const Parameters* parameters = self->m_gameContext ? self->m_gameContext->getParameters() : nullptr;
	ca.ret = ActionValue(float(parameters ? parameters->get(ca.args[0].asString()) : 0));
}

void As_qel_quibra_Game::Game_getCurrentHighScore(CallArgs& ca)
{
	const As_qel_quibra_Game* self = gameOf(ca, 0);
	if (!self)
		return;
	const GameEnvironment* gameEnvironment = gameEnvironmentOf(self->m_gameContext);
	const StaticGameInfo* description = gameEnvironment ? gameEnvironment->getStaticGameInfo() : nullptr;
	const DynamicGameData* data = gameEnvironment ? gameEnvironment->getGameData() : nullptr;
	int32_t group = 0;
	int32_t level = 0;
	int32_t score = 0;
	// Tests the lookup's own result instead of using the findLevel member: that one turns a
	// failure into group 0 and level 0, whose score would then be returned for an unknown level.
	if (description && data && description->findLevel(self->m_gameContext->getLevelGuid(), group, level))
		score = data->getScore(description->getLevelIndex(group, level));
	ca.ret = ActionValue(float(score));
}

void As_qel_quibra_Game::Game_getCurrentLevel(CallArgs& ca)
{
	if (const As_qel_quibra_Game* self = gameOf(ca, 0))
	{
		int32_t group = 0;
		int32_t level = 0;
		self->findLevel(group, level);
		ca.ret = ActionValue(float(level));
	}
}

void As_qel_quibra_Game::Game_getCurrentGroup(CallArgs& ca)
{
	if (const As_qel_quibra_Game* self = gameOf(ca, 0))
	{
		int32_t group = 0;
		int32_t level = 0;
		self->findLevel(group, level);
		ca.ret = ActionValue(float(group));
	}
}

void As_qel_quibra_Game::Game_getCurrentTheme(CallArgs& ca)
{
	if (const As_qel_quibra_Game* self = gameOf(ca, 0))
	{
		const GameEnvironment* gameEnvironment = gameEnvironmentOf(self->m_gameContext);
		// Widened to 64 bits before 1 is subtracted, so index 0 gives -1 whatever the index's
		// integer type. Index 3 gives 2, and a missing environment gives -1.
		const int64_t theme = gameEnvironment ? int64_t(gameEnvironment->getThemeIndex(self->m_gameContext->getLevelGuid())) : 0;
		ca.ret = ActionValue(float(theme - 1));
	}
}

Ref<As_qel_quibra_Game> createGameClass(GameContext* gameContext)
{
	Ref<As_qel_quibra_Game> game = new As_qel_quibra_Game(gameContext);
	game->createPrototype();
	return game;
}

}
