#include <string>
#include <gtest/gtest.h>
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionObject.h"
#include "FrameMargins.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// Walks over a movie's clips: a teardown of clips whose names share a long start.

namespace
{

//! Clips of the teardown test, and the length of the start their names share.
constexpr int32_t c_namedClips = 4096;
constexpr int32_t c_prefixLength = 2048;

//! The name of the clip at index i, as the script builds it.
std::wstring longName(int32_t i)
{
	return std::wstring(c_prefixLength, L'a') + std::to_wstring(i);
}

}

/* Clips whose names share a long start: a lookup of a name, and a teardown, compared each name
 * from its first character, so the teardown took longer the longer the names. Names are found as
 * the clips holding them are renamed and removed, and the teardown stays within its bound; what it
 * had no time to destroy goes in later frames, here drained by hand.
 */
TEST(FrameWalksTest, ClipsWithLongNamesSharingTheirStartAreFoundAndTornDownWithinTheBound)
{
	// p = "a" doubled to c_prefixLength; for (i = 0; i < c_namedClips; i++) this.attachMovie("clip", p + i, i + 1);
	Asm a;
	a.push({ Asm::str("p"), Asm::str("a") }).op(op::SetVariable);
	for (int32_t length = 1; length < c_prefixLength; length *= 2)
		var(var(a.push({ Asm::str("p") }), "p"), "p").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable);
	a.label("again");
	var(a, "i").push({ Asm::num(float(c_namedClips)) }).op(op::Less2).op(op::Not).ifTrue("done");
	var(a, "i").push({ Asm::num(1) }).op(op::Add2);
	var(var(a, "p"), "i").op(op::Add2);
	a.push({ Asm::str("clip"), Asm::num(3) });
	var(a, "this").push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::Pop);
	var(a.push({ Asm::str("i") }), "i").op(op::Increment).op(op::SetVariable);
	a.jump("again");
	a.label("done");
	PlayedMovie played(movieOfFrames({ defineSprite(2, 1, { showFrame() }), exportAssets({ { 2, "clip" } }), doActions(a), showFrame() }, 1));
	played.step();
	EXPECT_TRUE(played.warnings.empty());
	FlashDisplayList& list = played.root()->getDisplayList();
	ASSERT_EQ(list.getLayers().size(), size_t(c_namedClips));
	const auto depthOf = [&](const std::wstring& name) {
		const auto found = list.findByName(name);
		return found != list.getLayers().end() ? found->first : -1;
	};
	const auto clip = [&](int32_t i) { return list.getLayers().at(i + 1).instance; };
	EXPECT_EQ(depthOf(longName(c_namedClips - 1)), c_namedClips);
	EXPECT_EQ(depthOf(longName(c_namedClips)), -1);

	// Clip 5 takes clip 7's name and is found first; clip 7, which held the name first, is renamed
	// and clip 5 is still found by it; removed, clip 5 leaves the name to nobody.
	clip(5)->setName(longName(7));
	EXPECT_EQ(depthOf(longName(7)), 6);
	clip(7)->setName(longName(7) + L" renamed, and longer than it was");
	EXPECT_EQ(depthOf(longName(7)), 6);
	EXPECT_EQ(depthOf(longName(7) + L" renamed, and longer than it was"), 8);
	list.removeObject(clip(5));
	EXPECT_EQ(depthOf(longName(7)), -1);
	EXPECT_EQ(depthOf(longName(5)), -1);
	EXPECT_EQ(depthOf(longName(6)), 7);

	const Ref<ActionContext> context = played.player->getContext();
	const int64_t start = TimeLimit::threadTime();
	played.player->destroy();
	EXPECT_LE(double(TimeLimit::threadTime() - start) * 1e-9, c_destroyBound);
	played.player = nullptr;
	bool drained = false;
	for (int32_t i = 0; i < 1000 && !drained; ++i)
	{
		const ActionObject::ReleaseTime releaseTime(FlashMoviePlayer::c_frameReleaseTime);
		drained = ActionObject::drainLeftReleases();
	}
	EXPECT_TRUE(drained);
	EXPECT_EQ(context->getInstanceCount(), 0);
}
