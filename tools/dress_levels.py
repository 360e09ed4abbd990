#!/usr/bin/env python3
"""Writes each level's scenery prefab from the level as its table lays it out.

Run from the repository root after adding a level or moving a level's
checkpoints, finish, fail object or field: `python3 tools/dress_levels.py`
(the level editor's save runs it). With `--check` it writes nothing and fails,
naming the files, when a committed file differs from what it would write
(ctest runs it so). `--scenes DIR` dresses that scene folder (a copy being
edited) instead of the repository's scenes/. It reads the three
level tables, scenes/levels/MODE.json (each row's start point and objects),
follows each level's route the way a driver takes it (nearest mark
first, the next stretch after a route arrow, then the level's task), and
writes scenes/prefabs/scenery_MODE_N.json: a dirt road along the route, the
hazard a player sees at the Fail object, the level's own trees, orchards,
pastures and hay yards kept clear of the route and of the way into the Fail
object, and over a level's field a camera zone that lifts the follow camera.
Trees, fences, bales and cows are solid (`SOLID` gives each its colliders), so
the tractor stops against them and the follow camera pulls in before them;
they keep ROUTE_CLEAR from the middle of the route, so none stands in the way.
The scene places each level's prefab as its "Scenery" child by the level's
number; the script writes prefabs only and never edits a scene or a table.

It also writes the props of each level whose row lists them ("props": the kits
below, by name), scenes/prefabs/props_MODE_N.json, placed as the level's
`PropN` under /Props (what the vehicle's `_Prop` list or the cargo manager's
`Props` list shows at level start): a few farm things
(bales, crates, sacks, barrels, logs, a fence, a scarecrow) standing beside
the first stretches of the route, clear of the road, the way into the Fail
object, the field, the farmyard where the walker boards and the scenery.
They are solid, so they keep 8 m from the middle of the route.

And each story level's boarding arrows, boarding_arrows_story_N.json, placed
hidden as the level's "BoardingArrows" child, which the story walker's
`Arrow` lists: arrows over the road from the vehicle's start to the
level's first mark, shown when the player boards, and an `ArrowP` trigger
short of that mark that takes them away again. The dressing's route leaves
them out, so the scenery does not move when they are added.

And it writes scenes/prefabs/world_edge.json, the solid hedge round the
playable ground that the farm scenery places.
"""

import json
import math
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# With --check nothing is written: files are kept here as they would be written, and compared
# with the committed ones at the end.
PENDING = {}
CHECK = False
SCENES = ROOT / "scenes"
MODES = {"story": "StoryMode", "tractor": "TractorMode", "cargo": "CargoMode"}

ROUTE_CLEAR = 11.0  # scenery keeps this far from the middle of the route
FAIL_CLEAR = 9.0    # and from the way into the Fail object
HAZARDS = ["model_hazard_ditch", "model_hazard_rocks", "model_hazard_pond_edge"]


def r1(v):
    return round(v, 2)


def walk(obj, path, out, stage=False):
    name = obj.get("name", "")
    # A level whose walker boards another vehicle follows it with that vehicle's camera.
    for patch in obj.get("overrides", {}).values():
        for fields in patch.get("components", {}).values():
            if "drvCam" in fields:
                out["camera"] = fields["drvCam"]
    prefab = obj.get("prefab", "")
    pos = obj.get("position", [0, 0, 0])
    comps = [c.get("type") for c in obj.get("components", [])]
    here = path + "/" + name
    in_stage = stage or name.startswith("Stage")
    if prefab == "level_checkpoint":
        out["checkpoints"].append((pos, in_stage))
    elif prefab == "level_finish":
        out["finish"].append(pos)
    elif prefab == "level_fail":
        out["fails"].append(pos)
    elif prefab == "level_field_patch":
        out["patches"].append(pos)
    if any(c in ("arrow", "arrowchange", "ArrowP") for c in comps):
        out["arrows"].append(pos)
    if "milkingcomplete" in comps or "ActiveProps" in comps:
        out["tasks"].append(pos)
    for c in obj.get("children", []):
        walk(c, here, out, in_stage)


def route_of(level, start):
    """The points a driver passes, in order."""
    pos = start
    route = [start]
    visible = [p for p, s in level["checkpoints"] if not s] + level["arrows"]
    staged = [p for p, s in level["checkpoints"] if s]
    while visible:
        nxt = min(visible, key=lambda p: (p[0] - pos[0]) ** 2 + (p[2] - pos[2]) ** 2)
        visible.remove(nxt)
        if nxt in level["arrows"]:
            visible += staged
            staged = []
        route.append(nxt)
        pos = nxt
    for t in level["tasks"]:
        route.append(t)
    if level["patches"]:
        near = min(level["patches"], key=lambda p: (p[0] - pos[0]) ** 2 + (p[2] - pos[2]) ** 2)
        route.append(near)
    for f in level["finish"]:
        route.append(f)
    return route


def seg_dist(p, a, b):
    ax, az, bx, bz = a[0], a[2], b[0], b[2]
    dx, dz = bx - ax, bz - az
    l2 = dx * dx + dz * dz
    t = 0 if l2 == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - az) * dz) / l2))
    qx, qz = ax + t * dx, az + t * dz
    return math.hypot(p[0] - qx, p[1] - qz)


def poly_dist(p, pts):
    if len(pts) == 1:
        return math.hypot(p[0] - pts[0][0], p[1] - pts[0][2])
    return min(seg_dist(p, pts[i], pts[i + 1]) for i in range(len(pts) - 1))


def field_box(patches):
    if not patches:
        return None
    xs = [p[0] for p in patches]
    zs = [p[2] for p in patches]
    return (min(xs) - 4, max(xs) + 4, min(zs) - 4, max(zs) + 4)


def in_box(p, box, margin):
    return box and box[0] - margin < p[0] < box[1] + margin and box[2] - margin < p[1] < box[3] + margin


# The static colliders a piece of scenery stands with, in its prefab's own space: a tree's
# trunk and crown, a pine's crown down to the chassis's height, a fence's rails a chassis
# cannot ride over, a bale (its prefab lies turned on its side), a cow.
SOLID = {
    "model_tree": [{"type": "BoxCollider", "fields": {"center": [0, 1.6, 0], "size": [0.5, 3.2, 0.5]}},
                   {"type": "CapsuleCollider", "fields": {"center": [0, 4, 0], "radius": 1.6, "height": 3.4}}],
    "model_pine": [{"type": "CapsuleCollider", "fields": {"center": [0, 2.6, 0], "radius": 1.0, "height": 5.2}}],
    "model_fence": [{"type": "BoxCollider", "fields": {"center": [0, 0.65, 0], "size": [3.0, 1.3, 0.2]}}],
    "model_hay_bale": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}],
    "model_cow": [{"type": "BoxCollider", "fields": {"center": [0, 0.85, 0.3], "size": [0.9, 1.7, 2.6]}}],
}


def place(prefab, x, z, yaw=0.0, name=None, scale=None):
    o = {"prefab": prefab, "position": [r1(x), 0, r1(z)]}
    if name:
        o["name"] = name
    if yaw:
        o["rotation"] = [0, r1(yaw), 0]
    if scale:
        o["scale"] = scale
    if prefab in SOLID:
        o["components"] = SOLID[prefab]
    return o


def roads(route):
    out = []
    for i in range(len(route) - 1):
        a, b = route[i], route[i + 1]
        dx, dz = b[0] - a[0], b[2] - a[2]
        length = math.hypot(dx, dz)
        if length < 1:
            continue
        yaw = math.degrees(math.atan2(dx, dz))
        n = max(1, int(math.ceil(length / 8)))
        for k in range(n):
            t = (k + 0.5) / n
            piece = place("model_road", a[0] + dx * t, a[2] + dz * t, yaw)
            piece["scale"] = [1, 1, r1(length / n / 8 + 0.08)]
            out.append(piece)
    return out


# Clusters of scenery, each a list of (prefab, dx, dz, yaw) around its middle.
def orchard(rng):
    return [("model_tree", (i - 1.5) * 7, (j - 1) * 7, rng.uniform(0, 360)) for i in range(4) for j in range(3)]


def woods(rng):
    return [("model_pine", rng.uniform(-10, 10), rng.uniform(-10, 10), rng.uniform(0, 360)) for _ in range(9)]


def pasture(rng):
    items = [("model_cow", rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(0, 360)) for _ in range(4)]
    for k in range(4):
        items.append(("model_fence", -4.5 + k * 3, -8, 0))
        items.append(("model_fence", -4.5 + k * 3, 8, 0))
        items.append(("model_fence", -8, -4.5 + k * 3, 90))
        items.append(("model_fence", 8, -4.5 + k * 3, 90))
    return items


def hay_yard(rng):
    items = []
    for i in range(3):
        for j in range(2):
            items.append(("model_hay_bale", i * 1.6 - 1.6, j * 2.8, 0))
    items.append(("model_hay_bale", -0.8, 1.4, 90))
    items.append(("model_tree", 6, -4, rng.uniform(0, 360)))
    return items


CLUSTERS = [("Orchard", orchard, 14), ("Woods", woods, 13), ("Pasture", pasture, 10), ("HayYard", hay_yard, 6)]


def off_the_way(p, radius, route, route_clear, fail_ways, box, box_margin):
    """Whether something of this radius at p keeps clear of the route, the ways
    into the Fail objects, the field and the farmyard behind the start (which
    belongs to the farm's own prefab, and where the walker gets to the vehicle)."""
    x, z = p
    if poly_dist(p, route) < route_clear + radius:
        return False
    if any(poly_dist(p, way) < FAIL_CLEAR + radius for way in fail_ways):
        return False
    if in_box(p, box, box_margin + radius):
        return False
    return not (-45 < x < 30 and -45 < z < 8 + radius)


def dress(mode, index, level, start):
    rng = random.Random(f"{mode}{index}")
    route = route_of(level, start)
    box = field_box(level["patches"])
    fails = level["fails"]
    fail_ways = [[start, f] for f in fails]

    def clear(x, z, radius):
        if not off_the_way((x, z), radius, route, ROUTE_CLEAR, fail_ways, box, 10):
            return False
        return abs(x) < 240 and abs(z) < 240

    children = roads(route)
    for k, f in enumerate(fails):
        hazard = HAZARDS[(index + k) % len(HAZARDS)]
        yaw = rng.choice([0, 90]) if hazard == "model_hazard_ditch" else rng.uniform(0, 360)
        # Rocks big enough to read as a hazard from the road.
        scale = [1.5, 1.5, 1.5] if hazard == "model_hazard_rocks" else None
        children.append(place(hazard, f[0], f[2], yaw, name="Hazard" if k == 0 else f"Hazard{k}", scale=scale))

    xs = [p[0] for p in route] + [f[0] for f in fails]
    zs = [p[2] for p in route] + [f[2] for f in fails]
    lo_x, hi_x, lo_z, hi_z = min(xs) - 45, max(xs) + 45, min(zs) - 10, max(zs) + 45
    taken = []
    order = CLUSTERS[index % len(CLUSTERS):] + CLUSTERS[: index % len(CLUSTERS)]
    for name, make, radius in order + order[:2]:
        for _ in range(200):
            x, z = rng.uniform(lo_x, hi_x), rng.uniform(lo_z, hi_z)
            if not clear(x, z, radius) or any(math.hypot(x - tx, z - tz) < radius + tr + 4 for tx, tz, tr in taken):
                continue
            taken.append((x, z, radius))
            yaw = rng.uniform(-30, 30)
            c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
            group = {"name": f"{name}{len(taken)}", "position": [r1(x), 0, r1(z)], "rotation": [0, r1(yaw), 0], "children": []}
            for prefab, dx, dz, iyaw in make(rng):
                # Every piece of the group stays clear as well.
                wx, wz = x + dx * c + dz * s, z - dx * s + dz * c
                if clear(wx, wz, 1.5):
                    group["children"].append(place(prefab, dx, dz, iyaw))
            if group["children"]:
                children.append(group)
            break

    # Lone trees along the way, on both sides.
    for i in range(len(route) - 1):
        a, b = route[i], route[i + 1]
        dx, dz = b[0] - a[0], b[2] - a[2]
        length = math.hypot(dx, dz)
        if length < 15:
            continue
        nx, nz = dz / length, -dx / length
        t = 10.0
        while t < length - 5:
            side = rng.choice([-1, 1])
            off = rng.uniform(ROUTE_CLEAR + 2, ROUTE_CLEAR + 9)
            x = a[0] + dx / length * t + nx * off * side
            z = a[2] + dz / length * t + nz * off * side
            if clear(x, z, 2) and all(math.hypot(x - tx, z - tz) > tr + 3 for tx, tz, tr in taken):
                children.append(place(rng.choice(["model_tree", "model_pine", "model_tree"]), x, z, rng.uniform(0, 360)))
            t += rng.uniform(14, 22)

    # Over the field the follow camera climbs and pulls back, so the driver
    # sees the rows ahead while working them.
    if box:
        children.append({
            "name": "FieldView",
            "position": [r1((box[0] + box[1]) / 2), 1, r1((box[2] + box[3]) / 2)],
            "components": [
                {"type": "BoxCollider", "fields": {"size": [r1(box[1] - box[0] + 8), 3, r1(box[3] - box[2] + 8)], "is_trigger": True}},
                {"type": "camera", "fields": {"distance": 11, "height": 6, "DRVCam": level["camera"]}},
            ],
        })
    # Hay bales at the field's corners, the field's edge marked for the driver.
    if box:
        for cx, cz in ((box[0] - 12, box[2] - 12), (box[1] + 12, box[3] + 12), (box[0] - 12, box[3] + 12)):
            if clear(cx, cz, 2):
                children.append(place("model_hay_bale", cx, cz, rng.uniform(0, 360)))
    return {"name": "Scenery", "children": children}, route


# The edge of the playable ground: a hedge round the square every level lies in, clear of the
# farthest route by a good way, on the flat before the hills rise (they start at 250 m). Each
# side is one solid wall a vehicle cannot push through or climb; the hedge itself is drawn in
# lengths of slightly different heights so it does not read as one green slab.
EDGE = 246.0
EDGE_HEIGHT = 3.0     # the wall's collider: taller than any cab
EDGE_THICKNESS = 2.0


def world_edge():
    rng = random.Random("edge")
    pieces = 24
    length = 2 * EDGE / pieces
    sides = []
    for name, (x, z, yaw) in {"North": (0, EDGE, 0), "South": (0, -EDGE, 180), "East": (EDGE, 0, 90), "West": (-EDGE, 0, 270)}.items():
        hedge = []
        for i in range(pieces):
            h = r1(rng.uniform(2.1, 2.7))
            hedge.append({"name": f"Hedge{i}", "position": [r1(-EDGE + length * (i + 0.5)), r1(h / 2), r1(rng.uniform(-0.2, 0.2))],
                          "scale": [r1(length + 0.6), h, r1(rng.uniform(1.4, 1.8))],
                          "components": [{"type": "MeshRenderer", "fields": {"shape": 1, "materials": ["leaves"]}}]})
        sides.append({"name": name, "position": [x, 0, z], "rotation": [0, yaw, 0],
                      "components": [{"type": "BoxCollider", "fields": {"center": [0, EDGE_HEIGHT / 2, 0], "size": [2 * EDGE + EDGE_THICKNESS, EDGE_HEIGHT, EDGE_THICKNESS]}}],
                      "children": hedge})
    return {"name": "WorldEdge", "children": sides}


def table_rows(mode):
    return json.loads(read_file(SCENES / "levels" / f"{mode}.json"))["rows"]


def read_file(path):
    return PENDING[path] if path in PENDING else path.read_text()


def write_file(path, text):
    if CHECK:
        PENDING[path] = text
    elif not path.exists() or path.read_text() != text:
        path.write_text(text)


def write_prefab(name, obj):
    lines = ['{"name": "%s", "children": [' % obj["name"]]
    for i, c in enumerate(obj["children"]):
        sep = "," if i + 1 < len(obj["children"]) else ""
        lines.append("    " + json.dumps(c) + sep)
    lines.append("]}")
    write_file(SCENES / "prefabs" / f"{name}.json", "\n".join(lines) + "\n")


# Props, each a small group of pieces around its middle: (prefab or object, dx, dz, yaw),
# with the box one solid collider gives the group (size, centre height) and the
# radius it keeps clear.
def bale(dx, dy, dz):
    return {"prefab": "model_hay_bale", "position": [dx, r1(0.6 + dy), dz]}


def kit_hay_stack():
    return [(bale(0, 0, -0.62), 0, 0, 0), (bale(0, 0, 0.62), 0, 0, 0), (bale(0, 1.1, 0), 0, 0, 0)], [1.6, 2.3, 2.5], 1.6


def kit_crates():
    return [("model_crate", -0.5, 0, 0), ("model_crate", 0.5, 0.1, 8), ("model_crate", 0, 0.05, -10, 0.9)], [2.0, 1.8, 1.1], 1.3


def fruit(name, dx, dz):
    return {"name": name, "position": [dx, 0.95, dz], "scale": [0.7, 0.22, 0.7],
            "components": [{"type": "MeshRenderer", "fields": {"shape": 2, "materials": ["vehicle orange"]}}]}


def kit_fruit_crates():
    crates = [("model_crate", -0.5, 0, 0), ("model_crate", 0.5, 0.1, 8)]
    return crates + [(fruit("Fruit0", -0.5, 0), 0, 0, 0), (fruit("Fruit1", 0.5, 0.1), 0, 0, 0)], [2.0, 1.1, 1.1], 1.3


def kit_sacks():
    pieces = [("model_sack", dx, dz, 0) for dx in (-0.5, 0.5) for dz in (-0.3, 0.3)]
    pieces += [("model_sack", 0, -0.28, 0, 0.42), ("model_sack", 0, 0.28, 0, 0.42)]
    return pieces, [2.0, 0.9, 1.2], 1.3


def kit_barrels():
    return [("model_barrel", -0.42, 0, 0), ("model_barrel", 0.42, 0.1, 0), ("model_barrel", 0, 0.75, 0)], [1.6, 1.1, 1.7], 1.1


def kit_logs():
    return [("model_log_pile", 0, 0, 0), ("model_log_pile", 1.5, 0.4, 6)], [3.0, 1.3, 3.2], 2.0


def kit_milk_cans():
    return [("model_milk_can", -0.35, 0, 0), ("model_milk_can", 0.35, 0.05, 0), ("model_milk_can", 0, 0.55, 0)], [1.2, 0.9, 1.2], 0.9


def kit_scarecrow():
    return [("model_scarecrow", 0, 0, 0)], [0.3, 2.2, 0.3], 1.0


def kit_fence():
    return [("model_fence", dx, 0, 0) for dx in (-3, 0, 3)], [9.0, 1.1, 0.3], 1.0


KITS = {"HayStack": kit_hay_stack, "Crates": kit_crates, "FruitCrates": kit_fruit_crates,
        "Sacks": kit_sacks, "Barrels": kit_barrels, "Logs": kit_logs, "MilkCans": kit_milk_cans,
        "Scarecrow": kit_scarecrow, "Fence": kit_fence}

PROP_CLEAR = 8.0  # a prop's pieces keep this far from the middle of the route


def scenery_spots(scenery):
    """Where the level's scenery stands (roads and the camera zone left out)."""
    spots = []
    for c in scenery["children"]:
        if c.get("prefab") == "model_road" or ("prefab" not in c and "children" not in c):
            continue
        x, _, z = c.get("position", [0, 0, 0])
        if "children" in c:
            yaw = math.radians(c.get("rotation", [0, 0, 0])[1])
            cs, sn = math.cos(yaw), math.sin(yaw)
            for g in c["children"]:
                dx, _, dz = g.get("position", [0, 0, 0])
                spots.append((x + dx * cs + dz * sn, z - dx * sn + dz * cs))
        else:
            spots.append((x, z))
    return spots


def props(mode, index, kits, level, start, scenery):
    rng = random.Random(f"props{mode}{index}")
    route = route_of(level, start)
    box = field_box(level["patches"])
    fail_ways = [[start, f] for f in level["fails"]]
    spots = scenery_spots(scenery)
    placed = []

    def clear(x, z, radius):
        if not off_the_way((x, z), radius, route, PROP_CLEAR, fail_ways, box, 8):
            return False
        if any(math.hypot(x - sx, z - sz) < radius + 2.5 for sx, sz in spots):
            return False
        return all(math.hypot(x - px, z - pz) > radius + pr + 3 for px, pz, pr in placed)

    # Spots beside the route every 6 m from its start, the side away from the Fail first.
    anchors = []
    walked = 0.0
    for i in range(len(route) - 1):
        a, b = route[i], route[i + 1]
        dx, dz = b[0] - a[0], b[2] - a[2]
        length = math.hypot(dx, dz)
        if length < 1:
            continue
        ux, uz = dx / length, dz / length
        t = 6.0
        while t < length - 4:
            px, pz = a[0] + ux * t, a[2] + uz * t
            sides = [1, -1]
            if level["fails"]:
                f = level["fails"][0]
                # The right-hand normal is (uz, -ux); the Fail's side goes second.
                if (f[0] - px) * uz - (f[2] - pz) * ux > 0:
                    sides = [-1, 1]
            anchors.append((walked + t, px, pz, ux, uz, sides))
            t += 6.0
        walked += length

    children = []
    last = 6.0
    for name in kits:
        make = KITS[name]
        pieces, size, radius = make()
        done = False
        for along, px, pz, ux, uz, sides in anchors:
            if along < last + 8:
                continue
            for side in sides:
                off = PROP_CLEAR + radius + rng.uniform(1.0, 2.5)
                x, z = px + uz * off * side, pz - ux * off * side
                # A fence runs beside the road; the rest turn a little.
                yaw = math.degrees(math.atan2(ux, uz)) + 90 if name == "Fence" else rng.uniform(0, 360)
                cs, sn = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
                ends = [(x, z)]
                if name == "Fence":
                    ends += [(x + 4.5 * cs, z - 4.5 * sn), (x - 4.5 * cs, z + 4.5 * sn)]
                if not all(clear(ex, ez, radius) for ex, ez in ends):
                    continue
                group = {"name": name if name not in [c["name"] for c in children] else f"{name}{len(children)}",
                         "position": [r1(x), 0, r1(z)], "rotation": [0, r1(yaw % 360), 0],
                         "components": [{"type": "BoxCollider", "fields": {"center": [0, r1(size[1] / 2), 0], "size": size}}],
                         "children": []}
                for piece in pieces:
                    what, pdx, pdz, pyaw = piece[:4]
                    pdy = piece[4] if len(piece) > 4 else 0
                    if isinstance(what, dict):
                        o = dict(what)
                    else:
                        o = {"prefab": what, "position": [pdx, pdy, pdz]}
                        if pyaw:
                            o["rotation"] = [0, pyaw, 0]
                    group["children"].append(o)
                children.append(group)
                placed.append((x, z, radius))
                last = along
                done = True
                break
            if done:
                break
        if not done:
            print(f"  {mode} {index}: no room for {name}")
    return {"name": "Props", "children": children}, route


def first_mark(level_obj, start):
    """The level's first mark as a driver meets it: (position, path from the level)."""
    marks = []

    def visit(o, path, stage):
        here = f"{path}/{o.get('name', '')}" if path else o.get("name", "")
        in_stage = stage or o.get("name", "").startswith("Stage") or o.get("active") is False
        comps = [c.get("type") for c in o.get("components", [])]
        if not in_stage and (o.get("prefab") == "level_checkpoint" or any(c in ("arrow", "arrowchange", "ArrowP") for c in comps)):
            marks.append((o.get("position", [0, 0, 0]), here))
        for c in o.get("children", []):
            visit(c, here, in_stage)

    for c in level_obj.get("children", []):
        visit(c, "", False)
    return min(marks, key=lambda m: (m[0][0] - start[0]) ** 2 + (m[0][2] - start[2]) ** 2)


def boarding_arrows(level_obj, start):
    (mx, _, mz), _ = first_mark(level_obj, start)
    dx, dz = mx - start[0], mz - start[2]
    length = math.hypot(dx, dz)
    ux, uz = dx / length, dz / length
    yaw = r1(math.degrees(math.atan2(dx, dz)))
    children = []
    # Tipped up towards the driver and lifted over the road, so the chase camera sees
    # them over the tractor; the tractor passes through them.
    t = 8.0
    while t <= length - 9:
        children.append({"prefab": "model_route_arrow", "name": f"Arrow{len(children)}",
                         "position": [r1(start[0] + ux * t), 1.5, r1(start[2] + uz * t)], "rotation": [-50, yaw, 0]})
        t += 6.0
    at = length - 7
    children.append({
        "name": "Reached",
        "position": [r1(start[0] + ux * at), 1, r1(start[2] + uz * at)],
        "rotation": [0, yaw, 0],
        "components": [
            {"type": "BoxCollider", "fields": {"size": [10, 3, 3], "is_trigger": True}},
            # The group it shows is the level itself, already shown: naming the first
            # mark would show that checkpoint again, and pay it again, when a tractor that
            # went round the arrows crosses this trigger after passing it.
            {"type": "ArrowP", "fields": {"Arrow": "..", "chackpoitnt": "../.."}},
        ],
    })
    return {"name": "BoardingArrows", "children": children}


def main():
    write_prefab("world_edge", world_edge())
    for mode, scene in MODES.items():
        for n, row in enumerate(table_rows(mode)):
            level = {"name": f"Level{n}", "children": row["objects"]}
            found = {"checkpoints": [], "finish": [], "fails": [], "patches": [], "arrows": [], "tasks": [], "camera": "/Camera"}
            walk(level, "", found)
            start = row["vehicle"]
            prefab, route = dress(mode, n, found, start)
            write_prefab(f"scenery_{mode}_{n}", prefab)
            near = [poly_dist((f[0], f[2]), route) for f in found["fails"]]
            print(f"{scene} Level{n}: {len(prefab['children'])} pieces; fail off route by {', '.join(f'{d:.1f} m' for d in near)}")
            if row.get("props"):
                kit, _ = props(mode, n, row["props"], found, start, prefab)
                write_prefab(f"props_{mode}_{n}", kit)
                print(f"  props: {', '.join(c['name'] for c in kit['children'])}")
            if mode == "story":
                write_prefab(f"boarding_arrows_story_{n}", boarding_arrows(level, start))


def shown(path):
    """A path as the repository names it, or whole when it is elsewhere (a --scenes copy)."""
    try:
        return path.relative_to(ROOT)
    except ValueError:
        return path


def check():
    """True when every file the script writes is as committed; names the others."""
    stale = [p for p, text in PENDING.items() if not p.exists() or p.read_text() != text]
    for p in sorted(stale):
        print(f"dress_levels: {shown(p)} differs from what the script writes")
    if stale:
        print("dress_levels: run python3 tools/dress_levels.py and commit what it writes")
    return not stale


if __name__ == "__main__":
    import sys

    args = sys.argv[1:]
    CHECK = "--check" in args
    if "--scenes" in args:
        at = args.index("--scenes")
        if at + 1 >= len(args):
            print("usage: tools/dress_levels.py [--check] [--scenes DIR]", file=sys.stderr)
            sys.exit(2)
        SCENES = Path(args[at + 1]).resolve()
        del args[at:at + 2]
    if [a for a in args if a != "--check"] or not (SCENES / "levels").is_dir():
        print("usage: tools/dress_levels.py [--check] [--scenes DIR]  (DIR holds levels/ and prefabs/)",
              file=sys.stderr)
        sys.exit(2)
    if CHECK:
        import contextlib
        import io

        with contextlib.redirect_stdout(io.StringIO()):
            main()
        sys.exit(0 if check() else 1)
    main()
