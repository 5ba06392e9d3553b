#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Core/Object.h"
#include "Core/Timer/TimeLimit.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

class ActionContext;
class ActionFunction;
class MemoryAccount;

/*! Base of everything a movie script holds as an object. Two tables keyed by name: members
 * (name to value) and properties (name to getter and setter). A name the object lacks is looked
 * up along the objects named by "__proto__", and finally one level into the object's own
 * "prototype", which is how class objects answer the constants of their prototypes.
 *
 * setMember never consults the properties: the interpreter asks for a setter first.
 *
 * What an object holds counts against the bounds of the movie that made it. On an object no movie
 * owns (a class object, a prototype, a native method, all shared by every movie) each member and
 * property counts against the movie whose script put it there, and stays charged to that movie's
 * account (MemoryAccount) for as long as it is kept, after the movie's end too.
 */
class ActionObject : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct PropertyAccessors
	{
		PropertyAccessors();
		PropertyAccessors(ActionFunction* getter, ActionFunction* setter);
		PropertyAccessors(const PropertyAccessors& accessors);
		PropertyAccessors& operator=(const PropertyAccessors& accessors);
		~PropertyAccessors();

		Ref<ActionFunction> getter;
		Ref<ActionFunction> setter;
		//! On an object no movie owns: the account of the movie that put the property there, or null.
		MemoryAccount* chargedTo = nullptr;
	};

	//! A member's value, and on an object no movie owns the account of the movie that put it there, or null.
	struct Member
	{
		ActionValue value;
		MemoryAccount* chargedTo = nullptr;
	};

	using MemberMap = std::map<std::wstring, Member>;
	using PropertyMap = std::map<std::wstring, PropertyAccessors>;

	//! Longest "__proto__" chain a lookup follows; a cycle ends there.
	static constexpr int32_t c_maxChainLength = 256;

	/*! Members and properties one object holds: a new one beyond that is refused, and the running
	 * script stopped with one warning line. Besides, what it adds counts against the bound of the
	 * movie whose script made the object, or on an object no movie owns of the movie whose script
	 * adds it (ActionContext::c_maxMembers).
	 */
	static constexpr uint32_t c_maxMembers = 65536;

	/*! Members, properties or elements an end lets go of, or a collection visits, between two looks at
	 * the time: an object that holds more is gone through in pieces of this many, over frames if
	 * need be, so that no slice of time is passed by more than a piece.
	 */
	static constexpr uint32_t c_referencesPerPiece = 1024;

	ActionObject();

	//! Its "__proto__" is a copy of the class object's own "prototype", when that exists.
	explicit ActionObject(const ActionObject* classObject);

	//! A new object with the same members and properties; it belongs to no context but the one whose script makes it.
	ActionObject(const ActionObject& object);

	//! Members and properties only.
	ActionObject& operator=(const ActionObject& object);

	~ActionObject() override;

	//! While a collection of its context's cycles goes on over frames, one taken counts as held (ActionContext).
	int32_t addReference() const override;

	/*! A last reference let go while another script object is being destroyed on this thread waits
	 * until that destruction is over: a chain of objects holding one another (o = {p: o} a million
	 * times) is then destroyed one object after the other, not each inside the one before, which
	 * would take the thread's stack as deep as the chain. An object that holds more than
	 * c_referencesPerPiece members, properties and elements always waits, and lets go of them in
	 * pieces before it is destroyed; it counts against its movie's bounds until it is.
	 *
	 * The outermost release destroys what waits while there is time (hasReleaseTime, looked at
	 * before each object): what is left then waits for a later frame (drainLeftReleases), so that
	 * letting go of a large structure is spread over frames instead of carrying one past its time.
	 * Where no script runs and no ReleaseTime is open, the outermost release returns when all that
	 * it let go is gone.
	 */
	void release() const override;

	/*! Destroys the objects left for later on this thread while there is time (see release); true
	 * when none is left, nor a collection of the thread's leftovers under way. The player calls it at
	 * the start of every frame, which is also when the thread's leftovers are collected
	 * (ActionContext). What is left when the thread ends is destroyed then.
	 */
	static bool drainLeftReleases();

	/*! Lets go of the objects, each held by one reference the caller hands over, after each drops
	 * what it holds (dropReferences), while there is time, as drainLeftReleases does: the collection
	 * of cycles breaks them so, over frames when they are many. The owner, their context, is held
	 * until the last is let go of, unless it is ending. Objects that no collection `found` to be
	 * garbage (the instances of a torn-down movie, which may be held elsewhere) may leave garbage
	 * behind with what they drop, as any release may.
	 */
	static void dropWhenReleased(std::vector<const ActionObject*> objects, ActionContext* owner, bool found = true);

	/*! Work of a teardown done in pieces, as what waits to be destroyed is (a display list's layers
	 * taken off one after the other): step does a piece while there is release time (hasReleaseTime)
	 * and answers true once all is done.
	 */
	class LeftWork
	{
	public:
		virtual ~LeftWork() = default;

		virtual bool step() = 0;
	};

	/*! Queues the work after what waits, and goes on with all of it while there is time, as
	 * dropWhenReleased does; the rest goes on at later frame starts (drainLeftReleases).
	 */
	static void leaveWork(std::unique_ptr<LeftWork> work);

	/*! What a teardown left waiting (objects, garbage, work) is destroyed at frame starts only, on
	 * time no movie's script is charged for: until all of it is gone, the objects scripts make pay
	 * for none of it (payForNewObject), and look at none of the leftovers (ActionContext).
	 */
	static void leaveToFrameStarts();

	//! True while what a teardown left waits (leaveToFrameStarts).
	static bool isLeftToFrameStarts();

	//! Whether the thread has time to destroy one more object, or do one more piece of left work: the open ReleaseTime's, else the running script's.
	static bool hasReleaseTime();

	//! True while its last release waits (see release).
	bool isWaiting() const { return m_waiting; }

	//! Objects left for later that a new object of a script destroys (payForNewObject).
	static constexpr int32_t c_releasesPerNewObject = 2;

	/*! A script that makes an object while earlier ones wait to be destroyed destroys a few of those
	 * first (c_releasesPerNewObject), so that a movie that lets go of much and makes more does not
	 * hold both meanwhile. The context calls it for every object made while its code runs.
	 */
	static void payForNewObject();

	/*! While one is open on this thread, the destruction of what waits stops once `seconds` of the
	 * thread's processor time since it opened have passed, instead of when the running script's time
	 * is up: what is left waits for a later frame. The player opens one for what earlier frames left,
	 * and the teardown of a movie one, so that its caller waits a bounded time however much the
	 * movie held.
	 */
	class ReleaseTime
	{
	public:
		explicit ReleaseTime(double seconds);

		~ReleaseTime();

		ReleaseTime(const ReleaseTime&) = delete;

		ReleaseTime& operator=(const ReleaseTime&) = delete;

		//! Seconds of a clock of the test's own, in place of the thread's processor time.
		using Clock = std::function<double()>;

		/*! For tests, the clock the shares opened on this thread from now on are measured by (none:
		 * the thread's processor time again): one that moves at each look counts the work done
		 * between two looks, whatever the machine's speed.
		 */
		static void setClock(Clock clock);

	private:
		friend class ActionObject;

		// Whether the time is up, on the test's clock where it has one.
		bool reached();

		TimeLimit m_limit;
		// Measured by the test's clock, the one it had when it opened, until when.
		bool m_byClock = false;
		double m_clockDeadline = 0.0;
		ReleaseTime* m_outer;
	};

	//! Does nothing; nothing keeps interfaces.
	virtual void addInterface(ActionObject* object);

	//! A new name beyond the bounds is refused (see c_maxMembers).
	virtual void setMember(const std::wstring& name, const ActionValue& value);

	virtual bool getMember(const std::wstring& name, ActionValue& outValue) const;

	//! Own members only; never properties.
	virtual bool deleteMember(const std::wstring& name);

	//! A new name beyond the bounds is refused (see c_maxMembers).
	virtual void addProperty(const std::wstring& name, ActionFunction* getter, ActionFunction* setter);

	//! True when a property of that name is found, even with an empty getter.
	virtual bool getPropertyGetter(const std::wstring& name, Ref<ActionFunction>& outGetter) const;

	virtual bool getPropertySetter(const std::wstring& name, Ref<ActionFunction>& outSetter) const;

	virtual const PropertyMap& getProperties() const;

	virtual float valueOf() const;

	//! "object (" type name ")".
	virtual std::wstring toString() const;

	bool getLocalMember(const std::wstring& name, ActionValue& outValue) const;

	//! The own property of that name, or null.
	const PropertyAccessors* getLocalProperty(const std::wstring& name) const;

	const MemberMap& getLocalMembers() const { return m_members; }

	/*! Drops every own member and property: a movie's teardown breaks the cycles its scripts made this
	 * way. Tables of more than c_referencesPerPiece are let go of as work of a teardown
	 * (leaveWork), in pieces while there is time.
	 */
	void clearMembers();

	using ReferenceVisitor = std::function<void(const ActionObject* held)>;

	/*! Calls the visitor once for every counted reference this object holds to a script object:
	 * members, properties, an array's elements and what other classes hold (visitOtherReferences).
	 * A context's collection of cycles relies on every call standing for one reference actually held.
	 */
	void visitReferences(const ReferenceVisitor& visitor) const;

	//! Where a visit in pieces (visitSomeReferences) stands.
	struct VisitCursor
	{
		enum Part : uint8_t { Members, Properties, Elements, Others, Done };

		Part part = Members;
		// Whether the part's table was visited up to a name, which one: a name added or removed
		// meanwhile moves no other.
		bool named = false;
		std::wstring after;
		size_t index = 0;
		// The elements' moves when their visit began (getElementMoves).
		uint32_t moves = 0;

		//! Before the visit of another object.
		void restart()
		{
			part = Members;
			named = false;
		}
	};

	//! How a visit in pieces went.
	enum class Visited : uint8_t { Partly, Whole, Moved };

	/*! Goes on with what visitReferences names from where the cursor stands, for about `budget`
	 * members, properties and elements, each added to `spent`. Whole once all are visited; Moved,
	 * and the cursor back at the first element, when the elements moved since their visit began, so
	 * that some may have been passed over or met twice; else Partly.
	 */
	Visited visitSomeReferences(const ReferenceVisitor& visitor, VisitCursor& cursor, uint32_t budget, uint32_t& spent) const;

	//! Members, properties and elements together: visits and ends go through more than c_referencesPerPiece in pieces.
	size_t getHeldCount() const;

	/*! Drops up to `count` members, properties and elements, the last first: true once none is left.
	 * An end goes through a large object so, inside a release (what it lets go of waits), and
	 * dropReferences does the rest.
	 */
	bool dropSomeReferences(uint32_t count);

	//! Drops what visitReferences names: the collection of cycles breaks a cycle so.
	virtual void dropReferences();

protected:
	//! What a class holds besides its members, properties and elements, for visitReferences.
	virtual void visitOtherReferences(const ReferenceVisitor& visitor) const;

	/*! A class that keeps a sequence of values (an array's elements) hands it here, so that visits and
	 * ends go through it in pieces: the values, how often they moved (one taken from the front, values
	 * put between others, a reversal or a sort: a visit in pieces starts over then), and letting go of
	 * up to `count` from the end.
	 */
	virtual const std::vector<ActionValue>* getElementsHeld() const;

	virtual uint32_t getElementMoves() const;

	virtual void dropLastElements(size_t count);

	//! For visitReferences: the visitor sees each of the objects that is set.
	static void visitHeld(const ReferenceVisitor& visitor, std::initializer_list<const ActionObject*> held);

	//! For visitReferences: the visitor sees the value's object, if it holds one.
	static void visitValue(const ReferenceVisitor& visitor, const ActionValue& value);

	/*! For classes that hold elements: counts `count` more against the bound of the movie that made
	 * this object (ActionContext::c_maxElements); false, nothing counted and the running script
	 * stopped with one warning line, beyond it.
	 */
	bool holdElements(uint64_t count);

	//! Elements let go; and elements taken where nothing may be refused (a copy), counted all the same.
	void countElements(int64_t change);

	/*! For classes that keep room for elements (an array's capacity): counts room for `count` more in
	 * the account of the movie that made this object (ActionContext::c_elementBytes each); false,
	 * nothing counted and the running script stopped with one warning line, beyond its bound.
	 */
	bool holdElementRoom(uint64_t count);

	//! Room given back; and room taken where nothing may be refused, counted all the same.
	void countElementRoom(int64_t change);

	//! The running script stopped with one warning line about this object, "Script stopped; " and the reason.
	void refuse(const std::wstring& reason) const;

	/*! Counts code units of text the object takes (a name, a boxed string's text) against the bound of
	 * the movie that made it, or else of the movie whose code runs (ActionContext::c_maxText): false,
	 * nothing counted and the running script stopped with one warning line, beyond it. Where nothing
	 * may be refused, `always` counts them all the same.
	 */
	bool holdText(uint64_t units, bool always = false);

	//! Text the object let go of; never more than it counted.
	void letGoText(uint64_t units);

	/*! A text the object keeps (a name, the text of a field) is replaced by one of another length:
	 * the difference is counted or given back, as holdText and letGoText do. False, nothing counted,
	 * beyond the bound: the object keeps the text it had.
	 */
	bool replaceHeldText(uint64_t before, uint64_t after);

public:

	//! The context whose scripts made this object while it lives, or null (also once it has ended).
	ActionContext* getOwner() const;

private:
	// The three lookup steps over either table; the first object whose table holds the name decides.
	template <typename Found>
	bool lookup(const std::wstring& name, Found found) const;

	/* A new member or property of that name may be taken: within this object's bound and its movie's
	 * (counted there). On an object no movie owns, the account it is charged to, or null.
	 */
	bool holdMember(const std::wstring& name, MemoryAccount*& outChargedTo);

	// A member or property goes: what holdMember counted for its name's code units is given back.
	void letGoMember(uint64_t nameUnits, MemoryAccount* chargedTo);

	// Every member and property goes, the tables handed over: what they counted is given back.
	void letGoMembers(const MemberMap& members, const PropertyMap& properties);

	// Code units of the names of members and properties that no account of their own was charged for.
	uint64_t nameUnits() const;

	// Members and properties counted for the movie: let go, or taken where nothing may be refused.
	void countMembers(int64_t change);

	friend class ActionContext;

	struct ReleaseQueue;

	// The objects that wait on the release in progress on this thread, and those left for a later frame.
	static thread_local ReleaseQueue t_waiting;
	static thread_local ReleaseQueue t_left;

	// Before a reference is let go of: its context's collection may find more then.
	void noteLetGo() const;

	// Destroys the objects waiting on this thread's release while there is time, leaving the rest
	// for later: false then.
	static bool destroyWaiting();

	// drainLeftReleases without the collection of the leftovers.
	static bool drainQueues();

	// Destroys an object taken from a queue of waiting ones.
	static void destroyQueued(const ActionObject* object);

	// Destroys the first object of the queue, or lets go of a piece of what it holds when it holds more than a piece.
	static void destroyFirst(ReleaseQueue& queue);

	// The next object of the oldest garbage dropped, or that garbage let go of once it has none left:
	// true for an object.
	static bool dropGarbage();

	// What waits on this thread when it ends is destroyed then, and the leftovers collected: the
	// first that leaves anything waiting asks for it.
	static void freeAtThreadEnd();

	struct ThreadEnd;
	static thread_local ThreadEnd t_threadEnd;

	MemberMap m_members;
	PropertyMap m_properties;
	// Not counted: the context lets go of its objects first when it goes.
	ActionContext* m_owner = nullptr;
	// The code units of text it counted (holdText), and the account they are charged to.
	MemoryAccount* m_textAccount = nullptr;
	uint64_t m_textUnits = 0;
	uint32_t m_ownerSlot = 0;
	// Whether its last release waits, holding its owner or not, and the next object of the queue it waits in (see release).
	mutable bool m_waiting = false;
	mutable bool m_ownerHeld = false;
	// Whether a member or property was ever charged to an account of its own (holdMember).
	bool m_holdsCharges = false;
	mutable const ActionObject* m_nextWaiting = nullptr;
};

}
