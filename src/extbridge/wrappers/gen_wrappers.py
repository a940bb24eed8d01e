#!/usr/bin/env python3
"""Generates the Ext JS wrapper classes from wrappers.table.

Usage: gen_wrappers.py TABLE OUTDIR

Writes, per unit, OUTDIR/<Unit>.h and OUTDIR/<Unit>.cpp, plus WrapperTypes.h (enumerations,
forward declarations, handler types) and WrapperRegistry.cpp (class registration, the
singleton units). Every class is emitted by the same code; the table carries what varies.
"""
import os
import re
import sys

UNITS = ["ExtUtil", "Ext", "ExtDd", "ExtMenu", "ExtData", "ExtGrid", "ExtForm"]
SCALARS = {"string", "bool", "int", "double", "datetime", "regexp"}
CPP_SCALAR = {"string": "std::string", "bool": "bool", "int": "int", "double": "double",
              "datetime": "double", "regexp": "TRegExp"}
ROOTS = {"TExtObject", "TExtFunction"}
PLAIN_PROXIES = {"THTMLElement", "TExtDataNode", "TEvent", "TConstructor", "TExtLibRegion"}


class TableError(Exception):
    pass


def lcfirst(s):
    return s[:1].lower() + s[1:]


class Enum:
    def __init__(self, name, values):
        self.name, self.values = name, values


class Prop:
    def __init__(self, cls, typ, name, key, road, assign, line):
        self.cls, self.typ, self.name, self.key = cls, typ, name, key
        self.road, self.assign, self.line = road, assign, line
        self.default = None


class Event:
    def __init__(self, prop, js, params, line):
        self.prop, self.js, self.params, self.line = prop, js, params, line


class Method:
    def __init__(self, name, args, js, ret, line):
        self.name, self.args, self.js, self.ret, self.line = name, args, js, ret, line


class Cls:
    def __init__(self, name, base, line):
        self.name, self.base, self.line = name, base, line
        self.js = None
        self.unit = None
        self.singleton = None
        self.ctor = ("standard", [])
        self.destroy = None
        self.defaults = []  # (prop name, C++ literal)
        self.subs = []  # (prop name, attribute, class)
        self.props = []
        self.events = []
        self.methods = []
        self.consts = []  # (name, kind, value)
        self.counts = None  # expected (props, events, methods)


# ---- table reader -----------------------------------------------------------------------

def split_type(t, line):
    """A member type: scalar, enum:T, func, list, intarray, cls, or a proxy class name."""
    if t in SCALARS or t in ("func", "list", "intarray", "cls"):
        return t
    if t.startswith("enum:"):
        return t
    if t == "object":
        return "TExtObject"
    if re.fullmatch(r"T[A-Za-z0-9]+", t):
        return t
    raise TableError(f"line {line}: unknown type {t!r}")


def parse_args(text, line):
    args = []
    text = text.strip()
    if not text:
        return args
    for part in text.split(","):
        part = part.strip()
        m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*):(\S+)", part)
        if not m:
            raise TableError(f"line {line}: bad argument {part!r}")
        args.append((m.group(1), split_type(m.group(2), line)))
    return args


def read_table(path):
    enums, classes = {}, {}
    cur = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        raw = lines[i]
        i += 1
        line = i
        # a "#" inside quotes (href "#") stays: comments are stripped outside quotes only
        text = strip_comment(raw)
        while text.endswith("\\"):
            text = text[:-1] + " " + strip_comment(lines[i])
            i += 1
        if not text.strip():
            continue
        words = text.split()
        head = words[0]
        if head == "enum":
            name = words[1].rstrip(":")
            enums[name] = Enum(name, words[2:])
            cur = None
            continue
        if head == "class":
            m = re.fullmatch(r"class\s+(\w+)\s*:\s*(\w+)\s*", text.strip())
            if not m:
                raise TableError(f"line {line}: bad class line")
            cur = Cls(m.group(1), m.group(2), line)
            if cur.name in classes:
                raise TableError(f"line {line}: class {cur.name} twice")
            classes[cur.name] = cur
            continue
        if cur is None:
            raise TableError(f"line {line}: member outside a class")
        rest = text.strip()[len(head):].strip()
        if head == "js":
            cur.js = rest.strip('"')
        elif head == "unit":
            cur.unit = rest
        elif head == "singleton":
            cur.singleton = rest
        elif head == "destroy":
            cur.destroy = rest
        elif head == "counts":
            cur.counts = tuple(None if x == "-" else int(x) for x in rest.split())
        elif head == "ctor":
            m = re.fullmatch(r"(\w+)(?:\((.*)\))?", rest)
            if not m or m.group(1) not in ("standard", "values", "config", "factory", "none"):
                raise TableError(f"line {line}: bad ctor")
            cur.ctor = (m.group(1), parse_args(m.group(2) or "", line))
        elif head == "default":
            for tok in tokens(rest):
                name, _, value = tok.partition("=")
                cur.defaults.append((name, value))
        elif head == "sub":
            # sub Name attribute Class
            name, attr, cls = rest.split()
            cur.subs.append((name, attr, split_type(cls, line)))
        elif head == "prop":
            parts = rest.split()
            typ = split_type(parts[0], line)
            for spec in parts[1:]:
                m = re.fullmatch(r"(\w+)(?::(\w+))?(?:>(\w+))?(!)?", spec)
                if not m:
                    raise TableError(f"line {line}: bad property {spec!r}")
                name, key, road, bang = m.groups()
                if key is None:
                    key = lcfirst(name[:-1] if name.endswith("_") else name)
                assign = bool(bang) or name.endswith("_")
                cur.props.append(Prop(cur, typ, name, key, road, assign, line))
        elif head == "event":
            parts = rest.split()
            if len(parts) < 2:
                raise TableError(f"line {line}: bad event")
            params = []
            for p in parts[2:]:
                m = re.fullmatch(r"(\w+)=(\S*):(\S+)", p)
                if not m:
                    raise TableError(f"line {line}: bad event parameter {p!r}")
                params.append((m.group(1), m.group(2), split_type(m.group(3), line)))
            cur.events.append(Event(parts[0], parts[1].strip('"'), params, line))
        elif head == "method":
            m = re.fullmatch(r"(\w+)(?:\((.*?)\))?((?:\s+\w+=\S+)*)\s*", rest)
            if not m:
                raise TableError(f"line {line}: bad method {rest!r}")
            opts = dict(o.split("=", 1) for o in m.group(3).split())
            name = m.group(1)
            js = opts.get("js") or lcfirst(name[:-2] if name.endswith("JS") else name)
            cur.methods.append(Method(name, parse_args(m.group(2) or "", line), js,
                                      opts.get("ret"), line))
        elif head == "const":
            # const Name object "Ext.MessageBox.OK" | const Name text "x" | const Name int 0
            m = re.fullmatch(r"(\w+)\s+(object|text|int)\s+(.*)", rest)
            if not m:
                raise TableError(f"line {line}: bad const")
            cur.consts.append((m.group(1), m.group(2), m.group(3).strip()))
        else:
            raise TableError(f"line {line}: unknown entry {head!r}")
    return enums, classes


def strip_comment(raw):
    out, quoted = [], False
    for ch in raw:
        if ch == '"':
            quoted = not quoted
        if ch == "#" and not quoted:
            break
        out.append(ch)
    return "".join(out).rstrip()


def tokens(text):
    """Splits at blanks outside double quotes."""
    out, cur, quoted = [], "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == " " and not quoted:
            if cur:
                out.append(cur)
            cur = ""
            continue
        cur += ch
    if cur:
        out.append(cur)
    return out


# ---- checks -----------------------------------------------------------------------------

def chain(classes, c):
    out = []
    while c is not None:
        out.append(c)
        c = classes.get(c.base)
    return out


def check(enums, classes):
    for c in classes.values():
        if c.base not in classes and c.base not in ROOTS:
            raise TableError(f"{c.name}: unknown base {c.base}")
        if not c.js:
            raise TableError(f"{c.name}: no JS class")
        if c.unit not in UNITS:
            raise TableError(f"{c.name}: unknown unit {c.unit}")
        if c.destroy not in (None, "destroy"):
            raise TableError(f"{c.name}: destroy is 'destroy' or absent")
        names = set()
        for p in c.props:
            if p.name in names:
                raise TableError(f"{c.name}: property {p.name} twice")
            names.add(p.name)
            if p.typ.startswith("enum:") and p.typ[5:] not in enums:
                raise TableError(f"{c.name}.{p.name}: unknown enumeration")
        for e in c.events:
            if e.prop in names:
                raise TableError(f"{c.name}: {e.prop} twice")
            names.add(e.prop)
        props = {p.name: p for p in c.props}
        for name, _ in c.defaults:
            if not find_prop(classes, c, name):
                raise TableError(f"{c.name}: default of unknown property {name}")
        for name, _, _ in c.subs:
            if name not in props:
                raise TableError(f"{c.name}: sub-object {name} is not a property")
        for p in c.props:
            if p.road and not find_methods(classes, c, p.road):
                raise TableError(f"{c.name}.{p.name}: road method {p.road} missing")
        methods = {m.name for k in chain(classes, c) for m in k.methods}
        for p in c.props:
            if p.name in methods:
                raise TableError(f"{c.name}.{p.name}: a property and a method share the name")
        if c.events and not find_methods(classes, c, "On"):
            raise TableError(f"{c.name}: events but no On")
        for typ in referenced_types(c):
            if typ not in classes and typ not in ROOTS | PLAIN_PROXIES | {"TExtObjectList"}:
                raise TableError(f"{c.name}: unknown class {typ}")
        if c.counts is not None:
            got = (len(c.props), len(c.events), len(c.methods))
            if any(want is not None and want != g for want, g in zip(c.counts, got)):
                raise TableError(f"{c.name}: counts {got} differ from the recorded {c.counts}")
    # Units must depend on each other without cycles (headers include their bases' units).
    unit_order(classes)


def referenced_types(c):
    types = [p.typ for p in c.props] + [s[2] for s in c.subs]
    types += [t for e in c.events for (_, _, t) in e.params]
    types += [t for m in c.methods for (_, t) in m.args]
    types += [t for (_, t) in c.ctor[1]]
    return [t for t in types if t.startswith("T")]


def find_prop(classes, c, name):
    for k in chain(classes, c):
        for p in k.props:
            if p.name == name:
                return p
    return None


def find_methods(classes, c, name):
    for k in chain(classes, c):
        ms = [m for m in k.methods if m.name == name]
        if ms:
            return ms
    return []


def unit_deps(classes):
    deps = {u: set() for u in UNITS}
    for c in classes.values():
        if c.base in classes and classes[c.base].unit != c.unit:
            deps[c.unit].add(classes[c.base].unit)
    return deps


def unit_order(classes):
    deps = unit_deps(classes)
    done, order = set(), []

    def visit(u, stack):
        if u in done:
            return
        if u in stack:
            raise TableError("units depend on each other in a cycle: " + " -> ".join(stack + [u]))
        for d in sorted(deps[u]):
            visit(d, stack + [u])
        done.add(u)
        order.append(u)

    for u in UNITS:
        visit(u, [])
    return order


def classes_in_order(classes, unit):
    """The unit's classes, bases before derived, otherwise in table order."""
    todo = [c for c in classes.values() if c.unit == unit]
    out, seen = [], set()

    def visit(c):
        if c.name in seen:
            return
        b = classes.get(c.base)
        if b is not None and b.unit == unit:
            visit(b)
        seen.add(c.name)
        out.append(c)

    for c in todo:
        visit(c)
    return out


# ---- C++ shapes -------------------------------------------------------------------------

# How each kind of member type appears in C++: as a parameter, as the stored field, and as
# what a getter returns. Scalars and enumerations are the same in all three; a proxy class
# T (anything not listed) is "T*" as parameter and result and an owned field.
TYPE_SHAPES = {
    "string": ("const std::string&", "std::string", "std::string"),
    "regexp": ("const TRegExp&", "TRegExp", "TRegExp"),
    "intarray": ("const TArrayOfInteger&", "TArrayOfInteger", "TArrayOfInteger"),
    "func": ("TExtFunction*", "TExtFunction*", "TExtFunction*"),
    "list": ("TExtObjectList*", "wrap::TOwnedField<TExtObjectList>", "TExtObjectList*"),
    "cls": ("const TExtClassInfo*", None, None),
}


def type_shape(t, which):
    if t in TYPE_SHAPES and TYPE_SHAPES[t][which] is not None:
        return TYPE_SHAPES[t][which]
    if t in CPP_SCALAR:
        return CPP_SCALAR[t]
    if t.startswith("enum:"):
        return t[5:]
    return f"wrap::TOwnedField<{t}>" if which == 1 else t + "*"


def param_type(t):
    return type_shape(t, 0)


def field_type(t):
    return type_shape(t, 1)


def value_type(t):
    """What a getter returns."""
    return type_shape(t, 2)


def is_owned(t):
    return t == "list" or (t.startswith("T") and t != "TExtFunction")



def arg_expr(t, v):
    """The tagged values of one argument for EncodeArgs."""
    if t == "regexp":
        return f"wrap::RegExpArg({v})"
    if t == "func":
        return f"{v}, true"
    if t == "cls":
        return "TExtArg::Pointer()"
    if t.startswith("T"):
        return f"static_cast<TExtObject*>({v}), false"
    if t == "datetime":
        return f"double({v})"
    if t == "string":
        return f"std::string({v})"
    return v


def encode_args(args, obj=""):
    """C++ expression of the argument text: EncodeArgs runs, list names, integer arrays.
    `obj` is the object expression the encoder runs on ("self." in the static emitters)."""
    segments, run = [], []
    for name, t in args:
        if t == "list":
            if run:
                segments.append(f"{obj}EncodeArgs({{{', '.join(run)}}})")
                run = []
            segments.append(f"TExtObject::EncodeList({name})")
        elif t == "intarray":
            if run:
                segments.append(f"{obj}EncodeArgs({{{', '.join(run)}}})")
                run = []
            segments.append(f"TExtObject::EncodeIntArray({name})")
        elif t.startswith("enum:"):
            # enumeration arguments are written like enumeration properties
            if run:
                segments.append(f"{obj}EncodeArgs({{{', '.join(run)}}})")
                run = []
            segments.append(enum_text(t[5:], name))
        else:
            run.append(arg_expr(t, name))
    if not segments:
        return f"{obj}EncodeArgs({{{', '.join(run)}}})" if run else '""'
    if run:
        segments.append(f"{obj}EncodeArgs({{{', '.join(run)}}})")
    return "wrap::JoinSegments({" + ", ".join(segments) + "})"


def enum_text(enum, v):
    return f"wrap::EnumText(k{enum}Names, k{enum}Count, static_cast<int>({v}))"


def value_text(p, v):
    t = p.typ
    if t.startswith("enum:"):
        return enum_text(t[5:], v)
    if t == "intarray":
        return f"EncodeIntArray({v})"
    return f"EncodeArgs({{{arg_expr(t, v)}}})"


class Gen:
    def __init__(self, enums, classes):
        self.enums, self.classes = enums, classes

    def setter_name(self, c, p):
        if find_methods(self.classes, c, "Set" + p.name):
            return "Write" + p.name
        return "Set" + p.name

    def all_method_names(self, c):
        return {m.name for k in chain(self.classes, c) for m in k.methods}

    # -- header --
    def handler_type(self, c, e):
        return f"{c.name}{e.prop}"

    def handler_sig(self, e):
        return ", ".join(param_type(t) if not t.startswith("T") else t + "*"
                         for (_, _, t) in e.params)

    def header_class(self, c):
        o = []
        base = c.base
        methods_here = {m.name for m in c.methods}
        o.append(f"class {c.name} : public {base} {{")
        o.append(" public:")
        o.append("  static const TExtClassInfo ClassInfo;")
        o.append("  // The class as the class registry knows it (name, parent, events).")
        o.append("  static const ::orv::ClassInfo& RttiClass();")
        o.append(f"  using {base}::{base};")
        o.append(f"  ~{c.name}() override;")
        o.append("  const TExtClassInfo& ExtClass() const override { return ClassInfo; }")
        o.append("  std::string JSClassName() const override;")
        o.append("  void ApplyDefaults() override;")
        if c.events:
            o.append("  void HandleEvent(const std::string& eventName) override;")
        if c.destroy == "destroy":
            o.append("  TExtObject* DestroyJS() override;")
        kind, cargs = c.ctor
        if kind == "values":
            sig = ", ".join(f"{param_type(t)} {n}" for n, t in cargs)
            call = ", ".join(n for n, _ in cargs)
            o.append("  // Declares JSClassName(args); config options cannot follow plain arguments.")
            o.append(f"  template <class T = {c.name}>")
            o.append(f"  static T* Create({sig}) {{")
            o.append("    auto obj = std::make_unique<T>(nullptr);")
            o.append(f"    std::string text = obj->JSClassName() + \"(\" + obj->CtorArgs({call}) + \");\";")
            o.append("    T* raw = TExtObject::Declare(std::move(obj), text, false);")
            o.append("    raw->PlainArgsDeclaration = text.find(\"});\") == std::string::npos;")
            o.append("    raw->ApplyDefaults();")
            o.append("    return raw;")
            o.append("  }")
            o.append(f"  std::string CtorArgs({sig});")
        elif kind == "config":
            (n, t), = cargs
            o.append("  // With a config object: JSClassName(config); without: JSClassName({}).")
            o.append(f"  template <class T = {c.name}>")
            o.append(f"  static T* Create({param_type(t)} {n}) {{")
            o.append("    auto obj = std::make_unique<T>(nullptr);")
            o.append(f"    std::string text = obj->JSClassName() + ({n} ? \"(\" + obj->EncodeArgs({{{arg_expr(t, n)}}}) + \");\" : \"({{}});\");")
            o.append("    T* raw = TExtObject::Declare(std::move(obj), text, false);")
            o.append("    raw->PlainArgsDeclaration = text.find(\"});\") == std::string::npos;")
            o.append("    raw->ApplyDefaults();")
            o.append("    return raw;")
            o.append("  }")
        elif kind == "factory":
            (n, t), = cargs
            o.append("  // Made by the class's static factory: JSClassName.create(list).")
            o.append(f"  template <class T = {c.name}>")
            o.append(f"  static T* Create({param_type(t)} {n}) {{")
            o.append("    auto obj = std::make_unique<T>(nullptr);")
            o.append(f"    std::string text = obj->JSClassName() + \".create(\" + EncodeList({n}) + \");\";")
            o.append("    T* raw = TExtObject::Declare(std::move(obj), text, true);")
            o.append("    raw->ApplyDefaults();")
            o.append("    return raw;")
            o.append("  }")
        for name, kind_, _ in c.consts:
            rt = {"object": "TExtObject*", "text": "std::string", "int": "int"}[kind_]
            o.append(f"  static {rt} {name}();")
        # properties
        for p in c.props:
            vt = value_type(p.typ)
            o.append(f"  {vt} {p.name}() const;")
            o.append(f"  void {self.setter_name(c, p)}({param_type(p.typ)} value);")
        for e in c.events:
            ht = self.handler_type(c, e)
            o.append(f"  {ht} {e.prop}() const;")
            o.append(f"  void Set{e.prop}({ht} handler);")
        # methods; inherited overloads of the same name stay visible
        names_done = set()
        for m in c.methods:
            if m.name not in names_done:
                names_done.add(m.name)
                for k in chain(self.classes, self.classes.get(c.base))[:]:
                    if any(x.name == m.name for x in k.methods):
                        o.append(f"  using {c.base}::{m.name};")
                        break
            sig = ", ".join(f"{param_type(t)} {n}" for n, t in m.args)
            ret = (m.ret + "*") if m.ret else "TExtFunction*"
            o.append(f"  {ret} {m.name}({sig});")
        # The same calls on any proxy: a call on the value of another proxy's method (a
        # getter's result) chains onto that proxy's last command without a cast.
        names_done = set()
        for m in c.methods:
            if m.name not in names_done:
                names_done.add(m.name)
                for k in chain(self.classes, self.classes.get(c.base))[:]:
                    if any(x.name == m.name for x in k.methods):
                        o.append(f"  using {c.base}::Emit{m.name};")
                        break
            sig = ", ".join(["TExtObject& self"] + [f"{param_type(t)} {n}" for n, t in m.args])
            o.append(f"  static TExtFunction* Emit{m.name}({sig});")
        o.append("")
        o.append(" private:")
        for p in c.props:
            init = ""
            if p.typ in ("bool",):
                init = " = false"
            elif p.typ in ("int",):
                init = " = 0"
            elif p.typ in ("double", "datetime"):
                init = " = 0"
            elif p.typ.startswith("enum:"):
                init = "{}"
            elif p.typ == "func":
                init = " = nullptr"
            o.append(f"  {field_type(p.typ)} F{p.name}{init};")
        for e in c.events:
            o.append(f"  {self.handler_type(c, e)} F{e.prop};")
        o.append("};")
        return "\n".join(o)

    def header(self, unit, order):
        cls = classes_in_order(self.classes, unit)
        deps = sorted(unit_deps(self.classes)[unit], key=order.index)
        o = ["// Generated from wrappers.table by gen_wrappers.py: do not edit.",
             "#pragma once", "",
             '#include "extbridge/wrappers/WrapperTypes.h"']
        for d in deps:
            o.append(f'#include "extbridge/wrappers/{d}.h"')
        o += ["", "namespace orv {", ""]
        for c in cls:
            o.append(self.header_class(c))
            o.append("")
        singles = [c for c in cls if c.singleton]
        for c in singles:
            o.append(f"extern {c.name}* {c.singleton};  // process-wide; set between start and stop")
        o.append("")
        o.append(f"// The singletons of unit {unit}, in creation order.")
        o.append(f"TExtSingletonUnit {unit}Singletons();")
        o += ["", "}  // namespace orv", ""]
        return "\n".join(o)

    # -- source --
    def source_class(self, c):
        o = []
        n = c.name
        parent = c.base
        o.append(f"const TExtClassInfo {n}::ClassInfo = {{\"{n}\", &{parent}::ClassInfo}};")
        o.append("")
        o.append(f"std::string {n}::JSClassName() const {{ return \"{c.js}\"; }}")
        o.append("")
        # ApplyDefaults
        o.append(f"void {n}::ApplyDefaults() {{")
        o.append(f"  {parent}::ApplyDefaults();")
        if c.defaults or c.subs:
            o.append("  wrap::TSharedFieldGuard guard(*this);")
        for name, value in c.defaults:
            p = find_prop(self.classes, c, name)
            if p.cls is not c:
                raise TableError(f"{n}: default {name} belongs to {p.cls.name}")
            if p.typ.startswith("enum:"):
                value = value
            o.append(f"  F{name} = {value};")
        for name, attr, t in c.subs:
            if t == "list":
                o.append(f"  F{name}.Init(ProcessWide ? TExtObjectList::CreateSingleton(\"{attr}\")"
                         f" : std::make_unique<TExtObjectList>(this, \"{attr}\"));")
            else:
                o.append(f"  F{name}.Init(TExtObject::CreateInternal<{t}>(this, \"{attr}\"));")
        o.append("}")
        o.append("")
        # destructor: frees sub-objects in ApplyDefaults order, then every other owned field
        owned = [s[0] for s in c.subs] + [p.name for p in c.props
                                          if is_owned(p.typ) and p.name not in {s[0] for s in c.subs}]
        o.append(f"{n}::~{n}() {{")
        if owned:
            o.append("  // Nothing is emitted; a failing free stops the rest of this block only.")
            o.append("  try {")
            for name in owned:
                o.append(f"    F{name}.Free();")
            o.append("  } catch (...) {  // a destructor never fails outward")
            o.append("  }")
        o.append("}")
        o.append("")
        if c.destroy == "destroy":
            o.append(f"TExtObject* {n}::DestroyJS() {{")
            o.append(f"  JSCode(JSName() + \".destroy();\", \"{n}\");")
            o.append("  return this;")
            o.append("}")
            o.append("")
        if c.ctor[0] == "values":
            sig = ", ".join(f"{param_type(t)} {a}" for a, t in c.ctor[1])
            o.append(f"std::string {n}::CtorArgs({sig}) {{ return {encode_args(c.ctor[1])}; }}")
            o.append("")
        for name, kind, value in c.consts:
            if kind == "object":
                o.append(f"TExtObject* {n}::{name}() {{")
                o.append("  // Made on first use (thread-safe), kept for the process.")
                o.append(f"  static const std::unique_ptr<TExtObject> constant = TExtObject::CreateSingleton<TExtObject>({value});")
                o.append("  return constant.get();")
                o.append("}")
            elif kind == "text":
                o.append(f"std::string {n}::{name}() {{ return {value}; }}")
            else:
                o.append(f"int {n}::{name}() {{ return {value}; }}")
            o.append("")
        # properties
        for p in c.props:
            vt = value_type(p.typ)
            get = f"F{p.name}.Get()" if is_owned(p.typ) else f"F{p.name}"
            o.append(f"{vt} {n}::{p.name}() const {{")
            o.append("  wrap::TSharedFieldGuard guard(*this);")
            o.append(f"  return {get};")
            o.append("}")
            o.append("")
            o.append(f"void {n}::{self.setter_name(c, p)}({param_type(p.typ)} value) {{")
            o.append("  {")
            o.append("    wrap::TSharedFieldGuard guard(*this);")
            if is_owned(p.typ):
                o.append(f"    F{p.name}.Assign(value);")
            else:
                o.append(f"    F{p.name} = value;")
            o.append("  }")
            text = value_text(p, "value")
            if p.assign or c.singleton:
                o.append(f"  wrap::EmitAssign(*this, \"{p.key}\", {text});")
            elif p.road:
                ms = find_methods(self.classes, c, p.road)
                m = pick_overload(ms, p.typ)
                if m is None:
                    raise TableError(f"{n}.{p.name}: no {p.road} overload for {p.typ}")
                extra = ["{}" for _ in m.args[1:]]
                call = ", ".join(["value"] + extra)
                o.append("  if (ProcessWide || DeclaredInResponse(JSName()))")
                o.append(f"    wrap::EmitConfig(*this, \"{p.key}\", {text});")
                o.append("  else")
                o.append(f"    {p.road}({call});")
            else:
                o.append(f"  wrap::EmitConfig(*this, \"{p.key}\", {text});")
            o.append("}")
            o.append("")
        # events
        for e in c.events:
            ht = self.handler_type(c, e)
            pairs = ", ".join(f"\"{pn}\", \"{expr}\"" for pn, expr, _ in e.params)
            o.append(f"{ht} {n}::{e.prop}() const {{")
            o.append("  wrap::TSharedFieldGuard guard(*this);")
            o.append(f"  return F{e.prop};")
            o.append("}")
            o.append("")
            o.append(f"void {n}::Set{e.prop}({ht} handler) {{")
            o.append("  wrap::TSharedFieldGuard guard(*this);")
            o.append(f"  if (F{e.prop}) wrap::EmitListenerReset(*this, \"{e.js}\");")
            o.append(f"  if (handler) On(\"{e.js}\", static_cast<TExtFunction*>(Ajax(\"{e.js}\", {{{pairs}}}, true)), nullptr, nullptr);")
            o.append(f"  F{e.prop} = std::move(handler);")
            o.append("}")
            o.append("")
        if c.events:
            o.append(f"void {n}::HandleEvent(const std::string& eventName) {{")
            o.append(f"  {parent}::HandleEvent(eventName);")
            for e in c.events:
                args = []
                for pn, _, t in e.params:
                    args.append(read_param(pn, t, self.classes))
                o.append(f"  if (eventName == \"{e.js}\") {{")
                o.append(f"    if (auto handler = {e.prop}()) {{")
                o.append(f"      handler({', '.join(args)});")
                o.append("      return;")
                o.append("    }")
                o.append("  }")
            o.append("}")
            o.append("")
        # methods
        for m in c.methods:
            sig = ", ".join(f"{param_type(t)} {a}" for a, t in m.args)
            ret = (m.ret + "*") if m.ret else "TExtFunction*"
            o.append(f"{ret} {n}::{m.name}({sig}) {{")
            cast = f"static_cast<{ret}>" if m.ret else ""
            call = ", ".join(["*this"] + [a for a, _ in m.args])
            o.append(f"  return {cast}(Emit{m.name}({call}));")
            o.append("}")
            o.append("")
            ssig = ", ".join(["TExtObject& self"] + [f"{param_type(t)} {a}" for a, t in m.args])
            o.append(f"TExtFunction* {n}::Emit{m.name}({ssig}) {{")
            o.append(f"  return wrap::EmitCall(self, \"{n}\", \"{m.js}\", {encode_args(m.args, 'self.')});")
            o.append("}")
            o.append("")
        return "\n".join(o)

    def source(self, unit):
        cls = classes_in_order(self.classes, unit)
        o = ["// Generated from wrappers.table by gen_wrappers.py: do not edit.",
             f'#include "extbridge/wrappers/{unit}.h"', ""]
        for u in UNITS:
            if u != unit:
                o.append(f'#include "extbridge/wrappers/{u}.h"')
        o += ['#include "extbridge/core/ExtObjectList.h"',
              '#include "extbridge/core/ExtSingletons.h"',
              '#include "extbridge/wrappers/WrapperSupport.h"', "",
              "namespace orv {", ""]
        for c in cls:
            if c.singleton:
                o.append(f"{c.name}* {c.singleton} = nullptr;")
        o.append("")
        for c in cls:
            o.append(f"// ---- {c.name} ----")
            o.append("")
            o.append(self.source_class(c))
        o.append(f"TExtSingletonUnit {unit}Singletons() {{")
        o.append(f"  TExtSingletonUnit unit(\"{unit}\");")
        for c in cls:
            if c.singleton:
                o.append(f"  unit.Add({c.singleton});")
        o.append("  return unit;")
        o.append("}")
        o += ["", "}  // namespace orv", ""]
        return "\n".join(o)

    def types_header(self):
        o = ["// Generated from wrappers.table by gen_wrappers.py: do not edit.",
             "// Enumerations, class names and event handler types of the wrapper classes.",
             "#pragma once", "",
             "#include <functional>", "#include <memory>", "#include <string>", "",
             '#include "extbridge/core/ExtObject.h"',
             '#include "extbridge/wrappers/WrapperSupport.h"', "",
             "namespace orv {", "",
             "class ClassInfo;", "class TExtObjectList;", "class TExtSingletonUnit;", ""]
        for e in self.enums.values():
            o.append(f"enum {e.name} : int {{ {', '.join(e.values)} }};")
            o.append(f"inline constexpr int k{e.name}Count = {len(e.values)};")
            o.append(f"extern const char* const k{e.name}Names[];")
        o.append("")
        for c in self.classes.values():
            o.append(f"class {c.name};")
        o.append("")
        for c in self.classes.values():
            for e in c.events:
                o.append(f"using {c.name}{e.prop} = std::function<void({self.handler_sig(e)})>;")
        o += ["", "}  // namespace orv", ""]
        return "\n".join(o)

    def registry_source(self, order):
        o = ["// Generated from wrappers.table by gen_wrappers.py: do not edit.",
             '#include "extbridge/wrappers/WrapperRegistry.h"', ""]
        for u in UNITS:
            o.append(f'#include "extbridge/wrappers/{u}.h"')
        o += ['#include "platform/rtti/ClassInfo.h"', "",
              "namespace orv {", ""]
        for e in self.enums.values():
            names = ", ".join(f'"{v}"' for v in e.values)
            o.append(f"const char* const k{e.name}Names[] = {{{names}}};")
        o.append("")
        o.append("namespace {")
        o.append("")
        o.append("[[maybe_unused]] void AddEvent(ClassInfo& c, const char* name, int params) {")
        o.append("  PropInfo p;")
        o.append("  p.Name = name;")
        o.append("  p.Kind = TPropKind::Event;")
        o.append("  p.EventParamCount = params;")
        o.append("  c.AddProp(std::move(p));")
        o.append("}")
        o.append("")
        o.append("const ClassInfo& RootRtti() {")
        o.append('  static const ClassInfo info("TExtObject", nullptr, nullptr, [](ClassInfo&) {});')
        o.append("  return info;")
        o.append("}")
        o.append("")
        o.append("[[maybe_unused]] const ClassInfo& FunctionRtti() {")
        o.append('  static const ClassInfo info("TExtFunction", &RootRtti(), nullptr, [](ClassInfo&) {});')
        o.append("  return info;")
        o.append("}")
        o.append("")
        o.append("template <class T>")
        o.append("TExtObject* Make() { return TExtObject::CreateWithDefaults<T>(); }")
        o.append("")
        o.append("}  // namespace")
        o.append("")
        for c in self.classes.values():
            parent = "FunctionRtti()" if c.base in ROOTS else f"{c.base}::RttiClass()"
            o.append(f"const ::orv::ClassInfo& {c.name}::RttiClass() {{")
            o.append(f'  static const ::orv::ClassInfo info("{c.name}", &{parent}, nullptr, [](::orv::ClassInfo& i) {{')
            for e in c.events:
                o.append(f'    AddEvent(i, "{e.prop}", {len(e.params)});')
            o.append("    (void)i;")
            o.append("  });")
            o.append("  return info;")
            o.append("}")
            o.append("")
        o.append("const std::vector<TExtWrapperClass>& ExtWrapperClasses() {")
        o.append("  static const std::vector<TExtWrapperClass> classes = {")
        for c in self.classes.values():
            make = f"&Make<{c.name}>" if c.ctor[0] == "standard" and not c.singleton else "nullptr"
            single = f'"{c.singleton}"' if c.singleton else "nullptr"
            o.append(f'      {{"{c.name}", "{c.js}", "{c.unit}", {single}, &{c.name}::ClassInfo, '
                     f"&{c.name}::RttiClass, {make}, {len(c.props)}, {len(c.events)}, {len(c.methods)}}},")
        o.append("  };")
        o.append("  return classes;")
        o.append("}")
        o.append("")
        o.append("std::vector<TExtSingletonUnit> ExtWrapperSingletonUnits() {")
        o.append("  std::vector<TExtSingletonUnit> units;")
        for u in UNITS:
            o.append(f"  units.push_back({u}Singletons());")
        o.append("  return units;")
        o.append("}")
        o += ["", "}  // namespace orv", ""]
        return "\n".join(o)


def pick_overload(ms, typ):
    for m in ms:
        if m.args and m.args[0][1] == typ:
            return m
    return None


def read_param(name, t, classes):
    # A singleton-typed parameter is not read: the handler gets the process-wide instance.
    if t in classes and classes[t].singleton:
        return classes[t].singleton
    if t == "int":
        return f'QueryInteger("{name}")'
    if t in ("double",):
        return f'QueryFloat("{name}")'
    if t == "datetime":
        return f'QueryDateTime("{name}")'
    if t == "bool":
        return f'QueryBoolean("{name}")'
    if t == "string":
        return f'QueryText("{name}")'
    if t == "TExtObject":
        return f'QueryObject("{name}")'
    if t.startswith("T"):
        return f'dynamic_cast<{t}*>(QueryObject("{name}"))'
    raise TableError(f"event parameter {name}: no query reader for {t}")


def write(path, text):
    # Rewrite only on change, so a table edit recompiles only what it touches.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    table, out = sys.argv[1], sys.argv[2]
    try:
        enums, classes = read_table(table)
        check(enums, classes)
        order = unit_order(classes)
        g = Gen(enums, classes)
        files = {"WrapperTypes.h": g.types_header(), "WrapperRegistry.cpp": g.registry_source(order)}
        for u in UNITS:
            files[f"{u}.h"] = g.header(u, order)
            files[f"{u}.cpp"] = g.source(u)
    except TableError as e:
        sys.exit(f"{table}: {e}")
    os.makedirs(os.path.join(out, "extbridge", "wrappers"), exist_ok=True)
    for name, text in files.items():
        write(os.path.join(out, "extbridge", "wrappers", name), text)


if __name__ == "__main__":
    main()
