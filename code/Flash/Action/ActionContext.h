#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValuePool.h"
#include "Flash/Action/Classes/ListenerList.h"
#include "Flash/MovieWarnings.h"

namespace korvane::flash
{

class ActionFunction;
class ActionObject;
class IActionVM;
class MemoryAccount;
class MemoryCharge;

/*! The script context of one movie: its interpreter, the movie, the global object, the value
 * pool and the objects that want "onFrame" once per movie frame.
 *
 * The context holds its interpreter, so that instances a script keeps after their player is
 * gone never reach a released one.
 *
 * It also knows, without holding them, the script objects made while its code runs: reference
 * counting never frees an array that holds itself or two objects naming each other, so the
 * context's end, and the collection of the thread's leftovers after it, free those that nothing
 * else holds (collectCycles does so for a context that goes on).
 *
 * What those objects hold is bounded, so that every loop over it fits a frame's time and the
 * collection of a movie's cycles the frames after its teardown: at most c_maxObjects objects, c_maxMembers
 * members and properties and c_maxElements array elements over all of them (and per object,
 * ActionObject::c_maxMembers and Array::c_maxLength). Beyond a bound the running script is stopped
 * with one warning line: the actions that make objects make none, a member or an element is
 * refused; an object that native code makes is made all the same, and stops the script. The text
 * its scripts made and that is still held, wherever it is kept, is bounded so too (c_maxText):
 * the interpreter refuses a text that would pass the bound before it builds it; a text made
 * elsewhere is made all the same, and stops the script.
 *
 * One account in bytes sums all a movie's scripts made and keep, whatever kind of thing holds it
 * (getMemoryCount): its objects, members, the room its arrays keep for elements (their capacity, not
 * their length) and texts at what each costs, and the copies it keeps besides (the constant pools and
 * parameter records of its functions, its queued FSCommands), charged where they are made
 * (chargeMemory) until they go. It is bounded (c_maxMemory) beyond the bounds of each kind: whatever
 * would take it past the bound is refused, the script stopped with the bound's line.
 *
 * The class objects and their prototypes are shared by every movie, so an object a movie hangs on
 * one (Object.prototype.x = o) stays reachable from every later movie, as does all it reaches.
 * Such objects outlive their movie and its context. The member itself counts as the movie's own
 * (ActionObject::holdMember), in its account, which keeps it after the movie's end while the member
 * is kept. When its movie is torn down (endMovie), or
 * else when the last reference to the context goes, it ends (end): it lets go of its movie, its
 * global object, its interpreter, its pool and its frame listeners, and frees its cycles when it
 * holds few objects; what is left stays its own, and the ended context stays with it, on its
 * thread's list of leftovers, until the last of it is gone. Once a context ended with more, or one
 * of those objects was let go of without being destroyed, the leftovers are collected together:
 * over frame starts (ActionObject::drainLeftReleases), c_leftoverShare of each, and a few objects
 * for each object a script makes meanwhile (c_collectedPerNewObject; none while what a teardown left
 * waits, ActionObject::leaveToFrameStarts), unless collections that
 * freed nothing came just before (each doubles the frame starts to wait, up to c_maxLeftoverWait;
 * a context that ends ends the wait). The end of the thread collects them all, with all that waits
 * to be destroyed on it. A collection goes through a large object in pieces, so that a step passes
 * its time by little however much one object holds. An ended context keeps its tables no larger
 * than what is still alive of it.
 */
class ActionContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Script objects of one movie alive at once.
	static constexpr uint32_t c_maxObjects = 640000;

	//! Members and properties of all the movie's objects together.
	static constexpr uint64_t c_maxMembers = 2000000;

	//! Elements of all the movie's arrays together.
	static constexpr uint64_t c_maxElements = 2000000;

	//! Code units of text the movie's scripts made and that are still held.
	static constexpr uint64_t c_maxText = 32 * 1024 * 1024;

	//! Bytes of all the movie's scripts made and still hold, together (getMemoryCount).
	static constexpr uint64_t c_maxMemory = 384 * 1024 * 1024;

	/*! What each object, member or property, array element and code unit of text counts in that sum:
	 * an object's own record, a member's node with its name's record and value, a value, a character.
	 */
	static constexpr uint64_t c_objectBytes = 160;
	static constexpr uint64_t c_memberBytes = 96;
	static constexpr uint64_t c_elementBytes = 16;
	static constexpr uint64_t c_textUnitBytes = sizeof(wchar_t);

	//! Most frame starts between two collections of the thread's leftovers while their objects are let go of.
	static constexpr int32_t c_maxLeftoverWait = 64;

	//! Seconds of the thread's processor time the collection of its leftovers takes at a frame start, at most.
	static constexpr double c_leftoverShare = 0.02;

	/*! Objects of the thread's leftovers, or references they hold, that a collection under way looks
	 * at each time a script makes an object: a movie that makes many while what it let go of is looked
	 * for pays for the looking.
	 */
	static constexpr uint32_t c_collectedPerNewObject = 32;

	/*! Objects, and members and elements of them, a context may hold for its end to collect their
	 * cycles at once; a larger one leaves them to the leftovers' collection.
	 */
	static constexpr size_t c_objectsCollectedAtEnd = 16384;
	static constexpr uint64_t c_referencesCollectedAtEnd = 65536;

	using FrameListener = ListenerList::Entry;

	/*! Open while code of a context runs (the interpreter opens one around each execution): the
	 * script objects made on this thread meanwhile are that context's. Scopes nest; the innermost
	 * one decides.
	 */
	class ObjectScope
	{
	public:
		explicit ObjectScope(ActionContext* context);

		~ObjectScope();

		ObjectScope(const ObjectScope&) = delete;

		ObjectScope& operator=(const ObjectScope&) = delete;

	private:
		ActionContext* m_context;
		ActionContext* m_outer;
	};

	//! The movie is held as a plain object.
	ActionContext(Object* movie, IActionVM* vm, ActionObject* global);

	~ActionContext() override;

	//! The last reference ends the context (see the class comment).
	void release() const override;

	IActionVM* getVM() const { return m_vm.ptr(); }
	Object* getMovie() const { return m_movie; }
	ActionObject* getGlobal() const { return m_global; }

	/*! The global object of a context made without one: the maker of a movie's play makes it in the
	 * context's scope, so that it, and all the context hands its scripts (Key, Mouse, the global
	 * functions), are the context's objects and collected with them.
	 */
	void setGlobal(ActionObject* global);
	ActionValuePool& getPool() { return m_pool; }

	/*! Registers the listener's own "onFrame" function as it is now; nothing when it has none. False
	 * when refused: at the bound of the list (ListenerList::c_maxListeners), or once the context has
	 * ended, when no frame calls its listeners any more.
	 */
	bool addFrameListener(ActionObject* listener);

	//! The first entry of that listener.
	void removeFrameListener(ActionObject* listener);

	/*! Calls every registered onFrame with the time; changes made during the calls count from the
	 * next time. Gives up once the running script is stopped or out of time.
	 */
	void notifyFrameListeners(float time);

	//! Each entry's function is the listener's onFrame.
	const ListenerList& getFrameListeners() const { return m_frameListeners; }

	//! The interpreter's admitText and chargeWork (IActionVM), for native methods; true without an interpreter.
	bool admitText(uint64_t length);

	bool chargeWork(uint64_t units);

	//! Drops the frame listeners, for the teardown of a movie.
	void clearFrameListeners();

	//! Character instances alive in this context, which the movie player bounds; each instance enters and leaves itself.
	int32_t getInstanceCount() const { return int32_t(m_instances.size()); }

	void addInstance(ActionObject* instance) { m_instances.insert(instance); }

	void removeInstance(ActionObject* instance);

	//! The instances alive, held, for the teardown of a movie: also those no display list holds any more.
	void getInstances(std::vector<Ref<ActionObject>>& outInstances) const;

	//! Script objects alive that were made while this context's code ran.
	int32_t getObjectCount() const { return int32_t(m_objects.size() - m_gaps); }

	//! Members and properties its objects hold, and those it put on objects no movie owns.
	uint64_t getMemberCount() const;

	//! Elements its arrays hold.
	uint64_t getElementCount() const { return m_elementCount; }

	//! Code units of text its scripts made that are still held.
	uint64_t getTextCount() const;

	/*! Bytes its scripts made and still hold: its objects, members, elements and texts at what each
	 * counts, and the bytes charged to its account (chargeMemory).
	 */
	uint64_t getMemoryCount() const;

	//! The context whose code runs on this thread (the innermost ObjectScope), or null.
	static ActionContext* inScope();

	/*! True when `bytes` more keep the movie whose code runs on this thread within c_maxMemory; else
	 * false, and the running script stopped with the line of that bound. True where none runs.
	 */
	static bool admitMemory(uint64_t bytes);

	/*! `bytes` charged to the account of the movie whose code runs on this thread until the charge
	 * goes; made all the same, so the maker asks admitMemory first: beyond c_maxMemory the running
	 * script is stopped with the line of that bound. Nothing charged where none runs.
	 */
	static MemoryCharge chargeMemory(uint64_t bytes);

	/*! The account of the context whose code runs on this thread, charged with `units`, which keep it
	 * alive until the caller refunds them (MemoryAccount::refund); null, and nothing charged, where none
	 * runs. Beyond c_maxText the running script is stopped with the line of that bound.
	 */
	static MemoryAccount* chargeText(uint64_t units);

	/*! True when `units` more code units of text keep the movie whose code runs on this thread within
	 * c_maxText; else false, and the running script stopped with the line of that bound.
	 */
	static bool admitHeldText(uint64_t units);

	//! Objects that ended movies on this thread left, still alive (see the class comment).
	static int32_t getLeftObjectCount();

	/*! Times a list of a collection of cycles on this thread had to grow once the collection began:
	 * none should, each is sized once for the objects it looks at, so that a teardown at the bounds
	 * copies nothing it has filled.
	 */
	static uint64_t getCollectionRegrowths();

	/*! Work the collections of cycles on this thread did, in units: an object looked at, or a reference
	 * it holds. For tests that count what a slice does.
	 */
	static uint64_t getCollectionWork();

	/*! True when `count` more objects keep the movie within c_maxObjects; else false, and the
	 * running script stopped with the line of that bound. The actions that make objects ask first.
	 */
	bool admitObjects(uint32_t count);

	/*! Frees this context's script objects that nothing holds but one another, by dropping their
	 * references (ActionObject::dropReferences). An object held from anywhere else (an instance, the
	 * pool, a class shared by every movie, native code, another movie's object) keeps itself and all
	 * it reaches untouched; once the context has ended, its leftovers' collection does this. Returns the number of objects let go; nothing while code of the context
	 * runs, since the interpreter holds objects it does not count. They are destroyed while there is
	 * time (ActionObject::dropWhenReleased), the rest in later frames.
	 */
	int32_t collectCycles();

	/*! The teardown of its movie ends the context at once, however many still hold it (instances,
	 * tweens and what else outlives the movie): what its objects hold of one another is then
	 * collected with the thread's leftovers, and what scripts of later movies hang on them with it.
	 * Its cycles go now when it holds few objects (c_objectsCollectedAtEnd), else over the frames
	 * that follow. False, and nothing done, while its code runs: it ends with its last reference then.
	 */
	bool endMovie();

	//! Once ended: its global object, interpreter and pool are gone, and nothing runs in it any more.
	bool hasEnded() const { return m_ending; }

	/*! Writes a warning line of the movie (its scripts, its display lists, its drawing) to the
	 * warning log once per movie: one that fails the same way in a loop or every frame writes its
	 * line once, so warnings cannot outweigh the work a frame may do (MovieWarnings).
	 */
	void warning(const std::wstring& line) { m_warnings.write(line); }

	//! An error line of the movie's scripts, written once per movie as warning writes its lines.
	void error(const std::wstring& line) { m_warnings.writeError(line); }

	//! Lines warning wrote or held back.
	const MovieWarnings& getWarnings() const { return m_warnings; }

	//! Writes how many lines were held back (MovieWarnings::finish): the teardown of a movie says so, though the context may end later.
	void finishWarnings() { m_warnings.finish(); }

	//! True only the first time for each of the caller's bits: a movie that keeps running into a bound is reported once.
	bool firstReport(uint32_t bit)
	{
		const bool first = (m_reported & bit) == 0;
		m_reported |= bit;
		return first;
	}

private:
	friend class ActionObject;

	// The object joins the context of the innermost scope open on this thread, if any.
	static void adoptObject(ActionObject* object);

	/*! Charges `units` to the account within c_maxText; beyond it the running script is stopped with
	 * the line of that bound, and the units are charged only when `always`. True when charged.
	 */
	static bool chargeWithin(MemoryAccount& account, uint64_t units, bool always);

	// True when `units` more keep the account within c_maxText; else false, the running script stopped.
	static bool withinText(const MemoryAccount& account, uint64_t units);

	/* A member, its name of `units` code units, that the movie whose code runs puts on an object no
	 * movie owns: within its bounds as one of its own, and charged to its account, which `outAccount`
	 * gives (null where no movie's code runs). False, nothing charged and the script stopped, beyond.
	 */
	static bool holdSharedMember(uint64_t units, MemoryAccount*& outAccount);

	// Once ended, the last object forgotten lets go of the context's own reference.
	void forgetObject(ActionObject* object);

	// After a collection: the slots of the objects destroyed meanwhile are filled.
	void closeGaps();

	// The list of its objects given back what it no longer needs.
	void fitObjects();

	class Collection;

	// Where a collection of the thread's leftovers that goes on over frame starts is, if one is.
	static thread_local Collection* t_leftoverCollection;

	// An object of a collection under way was taken, or let go of (`letGo` when it may have left
	// garbage): it counts as held from elsewhere.
	static void touch(const ActionObject* object, bool letGo);

	/*! Its last reference gone (`lastReference`, which then becomes its own while objects of it
	 * live), or its movie's teardown: see the class comment.
	 */
	void end(bool lastReference);

	// Its own reference goes with its last object, and it leaves the thread's list of leftovers.
	void dropOwnReference();

	// Off the thread's list of leftovers.
	void unlist();

	/*! The objects of these contexts that nothing holds but one another, or a queue of objects
	 * waiting to be destroyed (ActionObject::release), each held by one reference the caller takes
	 * over.
	 */
	static std::vector<const ActionObject*> findGarbage(ActionContext* const* contexts, size_t contextCount);

	/*! At a frame's start, while no code runs: goes on with the collection of the thread's leftovers
	 * while there is release time, or begins one when one of their objects was let go of without
	 * being destroyed, unless the wait after fruitless collections lasts. When `now`, finishes
	 * whatever is under way and collects all of them at once. Returns the objects let go of.
	 */
	static int32_t collectLeftovers(bool now);

	// A collection of all the thread's leftovers begun, when one of them may hold garbage and the wait
	// after fruitless ones is over, or whenever `now`: true then.
	static bool beginLeftoverCollection(bool now, bool abortable);

	// The collection under way done: its garbage handed over to be destroyed over frames.
	static int32_t endLeftoverCollection();

	// Some counting and marking of the collection under way, while code runs.
	static void advanceLeftovers();

	// At the thread's end: what is still held stays with its ended contexts, off any list.
	static void unlistLeftovers();

	// Counts `count` more members (or elements) held; false, counting nothing and the running script
	// stopped, when that passes the bound.
	bool holdMembers(uint64_t count);

	bool holdElements(uint64_t count);

	// True when `count` more keep `held` within the bound, and `bytes` more the account; else false, the running script stopped.
	bool admit(uint64_t held, uint64_t bound, uint64_t count, uint64_t bytes, const wchar_t* what);

	// Room for `count` more elements in its arrays, counted in its account as elements are.
	bool holdElementRoom(uint64_t count);

	void countElementRoom(int64_t change) { m_elementRoom = uint64_t(int64_t(m_elementRoom) + change); }

	// True when `bytes` more keep the movie within c_maxMemory; else false, the running script stopped.
	bool withinMemory(uint64_t bytes);

	// Counts members (or elements) taken without a refusal, and those let go.
	void countMembers(int64_t change) { m_memberCount = uint64_t(int64_t(m_memberCount) + change); }

	void countElements(int64_t change) { m_elementCount = uint64_t(int64_t(m_elementCount) + change); }

	Ref<IActionVM> m_vm;
	Ref<Object> m_movie;
	Ref<ActionObject> m_global;
	ActionValuePool m_pool;
	ListenerList m_frameListeners;
	std::unordered_set<ActionObject*> m_instances;
	MovieWarnings m_warnings;
	uint32_t m_reported = 0;
	// Each object knows its index here.
	std::vector<ActionObject*> m_objects;
	uint64_t m_memberCount = 0;
	uint64_t m_elementCount = 0;
	// The room its arrays keep, in elements.
	uint64_t m_elementRoom = 0;
	int32_t m_openScopes = 0;
	// Set once it ends: objects let go of from then on no longer hold the context. Ended, it is kept
	// by its own reference while objects of it live (m_ended), on the thread's list of leftovers until
	// the thread ends or the last of them goes.
	bool m_ending = false;
	bool m_ended = false;
	bool m_listed = false;
	ActionContext* m_previousLeftover = nullptr;
	ActionContext* m_nextLeftover = nullptr;
	// The account of what its scripts made and keep, texts and all; null once ended.
	MemoryAccount* m_texts;
	// Since its last collection an object was made, or let go of without being destroyed: until then
	// a collection would find nothing.
	bool m_mayHoldGarbage = false;
	// The collection it takes part in, where its objects are numbered from there and how many it
	// numbered, and the slots of those destroyed meanwhile.
	Collection* m_collection = nullptr;
	size_t m_firstIndex = 0;
	size_t m_collectedCount = 0;
	size_t m_gaps = 0;
};

//! The context's warning (once per movie), or a plain warning line where there is no context.
void scriptWarning(ActionContext* context, const std::wstring& line);

//! The context's error (once per movie), or a plain error line where there is no context.
void scriptError(ActionContext* context, const std::wstring& line);

}
