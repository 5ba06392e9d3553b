/*
 * Builds the script objects through which a movie reaches the game and hangs them on the movie's
 * global object. The overload for a movie player only looks up that global and passes it to the
 * other overload, which does the work. There the inner objects are filled first and the finished
 * tree is stored on the global last. The level statistics and game classes also go back to the
 * caller in the result.
 */
#include "Shared/Movie/MenuMovieClasses.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashMoviePlayer.h"
#include "Shared/Movie/As_qel_palisar_Configure.h"
#include "Shared/Movie/As_qel_palisar_DisplayMode.h"

using namespace korvane;
using namespace korvane::flash;

namespace game
{
namespace
{

Ref<ActionObject> plainObject()
{
	return new ActionObject(AsObject::getInstance().ptr());
}

}

MenuMovieClasses registerMenuMovieClasses(FlashMoviePlayer* moviePlayer, palisar::IEnvironment* environment,
	GameEnvironment* gameEnvironment, GameContext* gameContext)
{
	ActionContext* context = moviePlayer ? moviePlayer->getContext() : nullptr;
	return registerMenuMovieClasses(context ? context->getGlobal() : nullptr, environment, gameEnvironment, gameContext);
}

MenuMovieClasses registerMenuMovieClasses(ActionObject* global, palisar::IEnvironment* environment,
	GameEnvironment* gameEnvironment, GameContext* gameContext)
{
	MenuMovieClasses classes;
	if (!global)
		return classes;

	ActionValue qelValue;
	global->getMember(L"qel", qelValue);
	// Anything but a non-null object under this name, for example a number, gives way to a fresh
	// plain object.
	Ref<ActionObject> qel = qelValue.isObject() && qelValue.getObject() ? Ref<ActionObject>(qelValue.getObject()) : plainObject();

	Ref<ActionObject> palisarObject = plainObject();
	palisarObject->setMember(L"DisplayMode", ActionValue(getDisplayModeClass()));
	palisarObject->setMember(L"Configure", ActionValue(createConfigureClass(environment)));
	qel->setMember(L"palisar", ActionValue(palisarObject));

	Ref<ActionObject> quibra = plainObject();
	// Without a game context classes.game stays null and scripts find no Game member, while
	// LevelStats is offered either way.
	if (gameContext)
	{
		classes.game = createGameClass(gameContext);
		quibra->setMember(L"Game", ActionValue(classes.game));
	}
	classes.levelStats = createLevelStatsClass(gameEnvironment);
	quibra->setMember(L"LevelStats", ActionValue(classes.levelStats));
	qel->setMember(L"quibra", ActionValue(quibra));

	// This matters when qel was made here; an object that was already there is simply stored
	// again.
	global->setMember(L"qel", ActionValue(qel));
	return classes;
}

}
