#pragma once

#include <cstdint>
#include "Tools/Swf/ActionAssembler.h"

// Scripts that attach clips, for the movie tests and benchmarks alike.

namespace korvane::flash::test
{

/*! while (i < count) { this.attachMovie(linkage, p + i, i + 1); i++; }: clips of the exported sprite,
 * named by the start held in p and their number, from the number held in i on. Uses the labels
 * "attach" and "attached".
 */
inline void attachNamedClips(swf::ActionAssembler& a, const char* linkage, int32_t count)
{
	using Asm = swf::ActionAssembler;
	namespace op = swf::op;
	const auto var = [&a](const char* name) -> Asm& { return a.push({ Asm::str(name) }).op(op::GetVariable); };
	a.label("attach");
	var("i");
	a.push({ Asm::num(float(count)) }).op(op::Less2).op(op::Not).ifTrue("attached");
	var("i");
	a.push({ Asm::num(1) }).op(op::Add2);
	var("p");
	var("i");
	a.op(op::Add2).push({ Asm::str(linkage), Asm::num(3) });
	var("this");
	a.push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::Pop);
	a.push({ Asm::str("i") });
	var("i");
	a.op(op::Increment).op(op::SetVariable);
	a.jump("attach");
	a.label("attached");
}

}
