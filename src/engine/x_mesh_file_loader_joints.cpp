// x_mesh_file_loader_joints: the joints of one .x load. A frame becomes a joint; a frame that
// names a joint already made links that joint under its own parent too, so that frames of one
// name share one joint. Shared joints make a graph in which the engine's finalize, and every
// animated frame after it, walk each path from a root to each joint once, weights included: a
// few levels of sharing can double that walk again and again in a file of a few kilobytes.
// The walk is counted before the mesh is finalized and a graph beyond a fixed budget refused.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/x_mesh_file_loader.h"

namespace volq {

namespace {

// Joint visits a load may cost beyond one per joint and per weight: the engine's walks over a
// tree (every real file's frames) cost nothing extra.
const u64 JointWalkBudget = 1u << 18;

// The engine's walks recurse once per joint of a path.
const u32 MaxJointPathLength = 1024;

// Steps the engine's finalize may take to find the roots: for each joint it looks through
// every joint's children, joints times joints and links. Half a second's work at most.
const u32 MaxJoints = 1u << 14;
const u64 RootSearchBudget = (u64)MaxJoints * MaxJoints;

}  // namespace

ISkinnedMesh::SJoint* CXMeshFileLoader::findJoint(const core::stringc& name, u32* index) {
  const auto found = JointIndex.find(xNameKey(name));
  if (found == JointIndex.end()) return 0;
  if (index) *index = found->second;
  return AnimatedMesh->getAllJoints()[found->second];
}

ISkinnedMesh::SJoint* CXMeshFileLoader::addNamedJoint(ISkinnedMesh::SJoint* parent, const core::stringc& name,
                                                      u32* index) {
  // More joints would pass the budget below whatever their links; a joint takes some hundred
  // bytes, a frame of a file eight.
  if (AnimatedMesh->getAllJoints().size() >= MaxJoints) {
    warnWithLine("Too many frames in x file");
    JointGraphRefused = true;
    return 0;
  }
  ISkinnedMesh::SJoint* joint = AnimatedMesh->addJoint(parent);
  joint->Name = name;
  const u32 at = AnimatedMesh->getAllJoints().size() - 1;
  JointIndex.emplace(xNameKey(name), at);  // the first joint of a name stays the one found
  if (index) *index = at;
  return joint;
}

int CXMeshFileLoader::linkJoint(ISkinnedMesh::SJoint* joint, ISkinnedMesh::SJoint* parent) {
  // A joint at or above the parent would close a loop, which the engine's walks never leave.
  std::vector<ISkinnedMesh::SJoint*> open(1, joint);
  std::unordered_set<ISkinnedMesh::SJoint*> seen;
  while (!open.empty()) {
    ISkinnedMesh::SJoint* at = open.back();
    open.pop_back();
    if (at == parent) return 0;
    if (!seen.insert(at).second) continue;
    if (at->Children.size() > JointWalkBudget - LinkSearchVisits) {
      warnWithLine("Too many paths through the shared frames of x file");
      JointGraphRefused = true;
      return -1;
    }
    LinkSearchVisits += at->Children.size();
    for (u32 i = 0; i < at->Children.size(); ++i) open.push_back(at->Children[i]);
  }
  parent->Children.push_back(joint);
  return 1;
}

bool CXMeshFileLoader::jointWalkFits() {
  if (JointGraphRefused) return false;
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  const u32 count = joints.size();
  std::unordered_map<const ISkinnedMesh::SJoint*, u32> indexOf;
  indexOf.reserve(count);
  for (u32 i = 0; i < count; ++i) indexOf.emplace(joints[i], i);
  // Parents before children (Kahn's order): a joint's paths are the sum of its parents' once
  // every link to it has been counted; a root has one.
  std::vector<u32> parentLinks(count, 0);
  u64 links = 0;
  for (u32 i = 0; i < count; ++i) {
    links += joints[i]->Children.size();
    for (u32 c = 0; c < joints[i]->Children.size(); ++c) ++parentLinks[indexOf[joints[i]->Children[c]]];
  }
  if ((u64)count * (count + links) > RootSearchBudget) {
    warn("Too many frames in x file");
    return false;
  }
  std::vector<u64> paths(count, 0);
  std::vector<u32> length(count, 1), ready;
  for (u32 i = 0; i < count; ++i)
    if (parentLinks[i] == 0) {
      paths[i] = 1;
      ready.push_back(i);
    }
  // Counts stop growing past the budget, so that no sum or product can overflow.
  const u64 cap = JointWalkBudget + 2;
  u64 extra = 0;
  u32 done = 0;
  while (!ready.empty()) {
    const u32 i = ready.back();
    ready.pop_back();
    ++done;
    const ISkinnedMesh::SJoint* joint = joints[i];
    const u64 visitsEach = 1 + (u64)joint->Weights.size();
    extra += (paths[i] - 1) * visitsEach;
    if (extra > JointWalkBudget) {
      warn("Too many paths through the shared frames of x file");
      return false;
    }
    if (length[i] > MaxJointPathLength) {
      warn("Frames nested too deeply in x file");
      return false;
    }
    for (u32 c = 0; c < joint->Children.size(); ++c) {
      const u32 child = indexOf[joint->Children[c]];
      paths[child] = core::min_(paths[child] + paths[i], cap);
      length[child] = core::max_(length[child], length[i] + 1);
      if (--parentLinks[child] == 0) ready.push_back(child);
    }
  }
  // Joints left over lie on a loop, which the links made here never close.
  if (done < count) {
    warn("Too many paths through the shared frames of x file");
    return false;
  }
  return true;
}

}  // namespace volq
