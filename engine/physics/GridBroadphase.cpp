// The physics world's broadphase (engine/physics only; Bullet types): Bullet's dynamic tree
// for the collision objects that move with rigid bodies, and a hash grid beside it for the
// colliders without a rigid body (cells, walls, obstacles).
//
// Two colliders without a rigid body never form a pair (PairRules), so those colliders need
// never meet one another: they are kept out of the trees, where thousands of them made every
// query deep and every recycled cell a removal, an insertion and a rebalancing of the fixed
// tree. Each sits in the grid's square buckets that its box touches (a box too large for
// `maxBuckets` of them, or not finite, in a list of its own). A grid object that moves
// changes buckets only when its range of buckets changes and is tested against the trees'
// objects; a tree object whose fattened box grew is tested against the grid objects of the
// buckets it touches. Pairs are made and dropped through the same pair cache and the same
// clean-up as the trees' own, so the pairs formed are those the trees alone would form.
//
// Buckets are reused and the table only grows: a steady world (a field recycled downwards
// forever) allocates nothing.
//
// Bullet's types stay in engine/physics sources: BulletWorld.cpp makes the broadphase with
// NewGridBroadphase and sees it as Bullet's tree broadphase.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine::detail {

// Made here, owned and deleted by the caller (through its virtual destructor).
btDbvtBroadphase* NewGridBroadphase(btOverlappingPairCache* cache, float bucketSide, int maxBuckets,
                                    bool (*inGrid)(const void* clientObject));

namespace {

class GridBroadphase final : public btDbvtBroadphase {
public:
    // `inGrid` tells whether a new proxy's client object (a btCollisionObject) goes to the grid.
    using GridTest = bool (*)(const void* clientObject);
    GridBroadphase(btOverlappingPairCache* cache, float bucketSide, int maxBuckets, GridTest inGrid);
    ~GridBroadphase() override;
    GridBroadphase(const GridBroadphase&) = delete;
    GridBroadphase& operator=(const GridBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;

    struct Proxy;

private:
    struct Bucket {
        uint64_t key = 0;
        std::vector<Proxy*> items;
    };
    // A range of buckets, ends included.
    struct Range {
        int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        bool operator==(const Range&) const = default;
        bool empty() const { return x1 < x0 || y1 < y0; }
    };

    bool RangeOf(const btVector3& mn, const btVector3& mx, Range& out) const;
    void Enter(Proxy& p);
    void Leave(Proxy& p);
    uint32_t* Slot(uint64_t key);  // the table's slot for `key`, null when absent
    uint32_t BucketFor(uint64_t key);
    void Release(uint64_t key);
    void Grow();
    // Pairs of grid object `p` with the trees' objects its box touches.
    void PairWithTrees(Proxy& p);
    // Pairs of a tree object's volume with the grid objects it touches.
    void PairWithGrid(btDbvtProxy& p);
    void AddPair(btBroadphaseProxy* a, btBroadphaseProxy* b);

    float m_inverseSide;
    int m_maxBuckets;
    GridTest m_inGrid;
    std::vector<Bucket> m_buckets;
    std::vector<uint32_t> m_freeBuckets;
    std::vector<uint32_t> m_table;  // open addressing, linear probing: bucket index + 1, 0 empty
    size_t m_used = 0;
    size_t m_mostItems = 0;          // the largest room a bucket has had
    std::vector<Proxy*> m_all;       // every grid object, for the rare whole-set walks
    std::vector<Proxy*> m_oversize;  // grid objects tested against every tree object's move
    uint64_t m_stamp = 0;            // one value per grid query, so an object is paired once
};

// The stage of a grid object: none of the trees' stages, so it is never on their lists.
constexpr int kGridStage = btDbvtBroadphase::STAGECOUNT + 1;
// Room a new bucket starts with: a bucket holds the boxes that touch it, grown by Bullet's
// margin (cells a quarter of its side apart: up to 36).
constexpr size_t kBucketRoom = 64;
// Bucket coordinates stay well inside 32 bits.
constexpr float kFarthest = 1e9f;

uint64_t Key(int32_t x, int32_t y) {
    return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y));
}

size_t Hash(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    return static_cast<size_t>(key);
}

bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b) {
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

struct GridBroadphase::Proxy : btDbvtProxy {
    Proxy(const btVector3& mn, const btVector3& mx, void* userPtr, int group, int mask)
        : btDbvtProxy(mn, mx, userPtr, group, mask) {
        node.volume = btDbvtVolume::FromMM(mn, mx);
        node.parent = nullptr;
        node.childs[0] = nullptr;
        node.childs[1] = nullptr;  // a leaf
        node.data = this;
        leaf = &node;
        stage = kGridStage;
    }
    // The volume the pair clean-up reads (the trees' objects' own leaves); in no tree.
    btDbvtNode node;
    Range range;  // empty when oversize
    bool oversize = false;
    size_t allIndex = 0, oversizeIndex = 0;
    uint64_t stamp = 0;
};

GridBroadphase::GridBroadphase(btOverlappingPairCache* cache, float bucketSide, int maxBuckets,
                               GridTest inGrid)
    : btDbvtBroadphase(cache), m_inverseSide(1.0f / bucketSide), m_maxBuckets(maxBuckets), m_inGrid(inGrid) {}

GridBroadphase::~GridBroadphase() {
    for (Proxy* p : m_all) delete p;
}

// ---- buckets ----

bool GridBroadphase::RangeOf(const btVector3& mn, const btVector3& mx, Range& out) const {
    const float x0 = mn.x() * m_inverseSide, x1 = mx.x() * m_inverseSide;
    const float y0 = mn.y() * m_inverseSide, y1 = mx.y() * m_inverseSide;
    // NaN fails every comparison, so a box that is not finite is out too.
    auto inside = [](float v) { return v > -kFarthest && v < kFarthest; };
    if (!inside(x0) || !inside(x1) || !inside(y0) || !inside(y1)) return false;
    out.x0 = static_cast<int32_t>(std::floor(x0));
    out.x1 = static_cast<int32_t>(std::floor(x1));
    out.y0 = static_cast<int32_t>(std::floor(y0));
    out.y1 = static_cast<int32_t>(std::floor(y1));
    return true;
}

uint32_t* GridBroadphase::Slot(uint64_t key) {
    if (m_table.empty()) return nullptr;
    const size_t mask = m_table.size() - 1;
    for (size_t i = Hash(key) & mask; m_table[i]; i = (i + 1) & mask)
        if (m_buckets[m_table[i] - 1].key == key) return &m_table[i];
    return nullptr;
}

void GridBroadphase::Grow() {
    std::vector<uint32_t> old(std::max<size_t>(64, 2 * m_table.size()), 0);
    old.swap(m_table);
    const size_t mask = m_table.size() - 1;
    for (uint32_t entry : old) {
        if (!entry) continue;
        size_t i = Hash(m_buckets[entry - 1].key) & mask;
        while (m_table[i]) i = (i + 1) & mask;
        m_table[i] = entry;
    }
}

uint32_t GridBroadphase::BucketFor(uint64_t key) {
    if (uint32_t* slot = Slot(key)) return *slot - 1;
    if (2 * (m_used + 1) > m_table.size()) Grow();
    uint32_t index;
    if (!m_freeBuckets.empty()) {
        index = m_freeBuckets.back();
        m_freeBuckets.pop_back();
    } else {
        index = static_cast<uint32_t>(m_buckets.size());
        m_buckets.emplace_back();
        m_buckets.back().items.reserve(kBucketRoom);
        // Every bucket can be free at once: the free list never grows mid-race.
        m_freeBuckets.reserve(m_buckets.capacity());
    }
    m_buckets[index].key = key;
    // A bucket taken anew has room for as many objects as any bucket has held: buckets change
    // hands as a field moves on, and would otherwise grow again and again.
    if (m_buckets[index].items.capacity() < m_mostItems) m_buckets[index].items.reserve(m_mostItems);
    const size_t mask = m_table.size() - 1;
    size_t i = Hash(key) & mask;
    while (m_table[i]) i = (i + 1) & mask;
    m_table[i] = index + 1;
    ++m_used;
    return index;
}

// An emptied bucket leaves the table (the entries after it in its probe run shift back, so
// the table needs no tombstones) and goes to the free list with its storage.
void GridBroadphase::Release(uint64_t key) {
    uint32_t* slot = Slot(key);
    if (!slot) return;
    m_freeBuckets.push_back(*slot - 1);
    const size_t mask = m_table.size() - 1;
    size_t hole = static_cast<size_t>(slot - m_table.data());
    m_table[hole] = 0;
    for (size_t j = (hole + 1) & mask; m_table[j]; j = (j + 1) & mask) {
        const size_t home = Hash(m_buckets[m_table[j] - 1].key) & mask;
        // The entry at j stays when its home lies cyclically in (hole, j].
        const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (stays) continue;
        m_table[hole] = m_table[j];
        m_table[j] = 0;
        hole = j;
    }
    --m_used;
}

void GridBroadphase::Enter(Proxy& p) {
    Range r;
    const bool fits = RangeOf(p.m_aabbMin, p.m_aabbMax, r) &&
                      int64_t(r.x1 - r.x0 + 1) * int64_t(r.y1 - r.y0 + 1) <= int64_t(m_maxBuckets);
    if (!fits) {
        p.oversize = true;
        p.range = Range{};
        p.oversizeIndex = m_oversize.size();
        m_oversize.push_back(&p);
        return;
    }
    p.oversize = false;
    p.range = r;
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            std::vector<Proxy*>& items = m_buckets[BucketFor(Key(x, y))].items;
            items.push_back(&p);
            m_mostItems = std::max(m_mostItems, items.capacity());
        }
}

void GridBroadphase::Leave(Proxy& p) {
    if (p.oversize) {
        m_oversize[p.oversizeIndex] = m_oversize.back();
        m_oversize[p.oversizeIndex]->oversizeIndex = p.oversizeIndex;
        m_oversize.pop_back();
        p.oversize = false;
        return;
    }
    const Range r = p.range;
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            const uint64_t key = Key(x, y);
            uint32_t* slot = Slot(key);
            if (!slot) continue;
            std::vector<Proxy*>& items = m_buckets[*slot - 1].items;
            auto it = std::find(items.begin(), items.end(), &p);
            if (it == items.end()) continue;
            *it = items.back();
            items.pop_back();
            if (items.empty()) Release(key);
        }
    p.range = Range{};
}

// ---- pairs ----

void GridBroadphase::AddPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    m_paircache->addOverlappingPair(a, b);
    ++m_newpairs;
}

void GridBroadphase::PairWithTrees(Proxy& p) {
    struct Collide : btDbvt::ICollide {
        GridBroadphase* self;
        Proxy* proxy;
        void Process(const btDbvtNode* n) override {
            self->AddPair(proxy, static_cast<btBroadphaseProxy*>(n->data));
        }
    } collide;
    collide.self = this;
    collide.proxy = &p;
    for (btDbvt& set : m_sets)
        if (set.m_root) set.collideTV(set.m_root, p.node.volume, collide);
}

void GridBroadphase::PairWithGrid(btDbvtProxy& q) {
    const btDbvtVolume& v = q.leaf->volume;
    for (Proxy* o : m_oversize)
        if (Intersect(o->node.volume, v)) AddPair(o, &q);
    if (m_all.size() == m_oversize.size()) return;
    ++m_stamp;
    auto test = [&](Proxy* g) {
        if (g->stamp == m_stamp) return;
        g->stamp = m_stamp;
        if (Intersect(g->node.volume, v)) AddPair(g, &q);
    };
    Range r;
    // A volume over more buckets than are in use (or not finite) looks at the used ones.
    if (!RangeOf(v.Mins(), v.Maxs(), r) ||
        int64_t(r.x1 - r.x0 + 1) * int64_t(r.y1 - r.y0 + 1) > int64_t(m_used)) {
        for (uint32_t entry : m_table)
            if (entry)
                for (Proxy* g : m_buckets[entry - 1].items) test(g);
        return;
    }
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x)
            if (const uint32_t* slot = Slot(Key(x, y)))
                for (Proxy* g : m_buckets[*slot - 1].items) test(g);
}

// ---- the broadphase interface ----

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                               int shapeType, void* userPtr, int collisionFilterGroup,
                                               int collisionFilterMask, btDispatcher* dispatcher) {
    if (!m_inGrid(userPtr)) {
        btBroadphaseProxy* made = btDbvtBroadphase::createProxy(
            aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher);
        PairWithGrid(*static_cast<btDbvtProxy*>(made));
        return made;
    }
    auto* p = new Proxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    p->m_uniqueId = ++m_gid;
    p->allIndex = m_all.size();
    m_all.push_back(p);
    Enter(*p);
    // Spare buckets, made while objects are being added (a level loading): the buckets in
    // use swing by a few percent as a recycled field moves on, and that takes no new one.
    while (m_freeBuckets.size() < m_used / 4 + 8) {
        m_buckets.emplace_back();
        m_buckets.back().items.reserve(kBucketRoom);
        m_freeBuckets.reserve(m_buckets.capacity());
        m_freeBuckets.push_back(static_cast<uint32_t>(m_buckets.size() - 1));
    }
    while (2 * m_buckets.size() > m_table.size()) Grow();
    PairWithTrees(*p);
    return p;
}

void GridBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    auto* dbvt = static_cast<btDbvtProxy*>(absproxy);
    if (dbvt->stage != kGridStage) {
        btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
        return;
    }
    auto* p = static_cast<Proxy*>(dbvt);
    Leave(*p);
    m_all[p->allIndex] = m_all.back();
    m_all[p->allIndex]->allIndex = p->allIndex;
    m_all.pop_back();
    m_paircache->removeOverlappingPairsContainingProxy(p, dispatcher);
    delete p;
    m_needcleanup = true;
}

void GridBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* dispatcher) {
    auto* dbvt = static_cast<btDbvtProxy*>(absproxy);
    if (dbvt->stage != kGridStage) {
        // A tree object tests the grid when its leaf changed: a fattened leaf that still holds
        // the new box means no new pair there either.
        const btDbvtNode* leaf = dbvt->leaf;
        const btDbvtVolume before = leaf->volume;
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        if (dbvt->leaf != leaf || !SameVolume(dbvt->leaf->volume, before)) PairWithGrid(*dbvt);
        return;
    }
    auto* p = static_cast<Proxy*>(dbvt);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    p->node.volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    Range r;
    const bool same = !p->oversize && RangeOf(aabbMin, aabbMax, r) && r == p->range;
    if (!same) {
        Leave(*p);
        Enter(*p);
    }
    PairWithTrees(*p);
    // Pairs it left are dropped by the clean-up of the next step.
    m_needcleanup = true;
}

void GridBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                             btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                             const btVector3& aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    for (Proxy* p : m_all) {
        btVector3 bounds[2] = {p->m_aabbMin - aabbMax, p->m_aabbMax - aabbMin};
        btScalar tmin = 1.0f;
        if (btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds, tmin, 0.0f,
                       rayCallback.m_lambda_max))
            rayCallback.process(p);
    }
}

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    for (Proxy* p : m_all)
        if (TestAabbAgainstAabb2(aabbMin, aabbMax, p->m_aabbMin, p->m_aabbMax)) callback.process(p);
}

void GridBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    bool any = false;
    auto add = [&](const btVector3& mn, const btVector3& mx) {
        if (!any) {
            aabbMin = mn;
            aabbMax = mx;
            any = true;
            return;
        }
        aabbMin.setMin(mn);
        aabbMax.setMax(mx);
    };
    for (const btDbvt& set : m_sets)
        if (set.m_root) add(set.m_root->volume.Mins(), set.m_root->volume.Maxs());
    for (const Proxy* p : m_all) add(p->m_aabbMin, p->m_aabbMax);
    if (!any) aabbMin = aabbMax = btVector3(0, 0, 0);
}

void GridBroadphase::resetPool(btDispatcher* dispatcher) {
    // The trees' reset starts the proxies' ids again: only when the grid is empty too.
    if (m_all.empty()) btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace

btDbvtBroadphase* NewGridBroadphase(btOverlappingPairCache* cache, float bucketSide, int maxBuckets,
                                    bool (*inGrid)(const void* clientObject)) {
    return new GridBroadphase(cache, bucketSide, maxBuckets, inGrid);
}

}  // namespace engine::detail
