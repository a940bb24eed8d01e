// Browser test of the generated wrappers: Chromium loads a page that the wrapper test server
// declares through them with Ext JS 6.2 (viewport, window, tab panel, form panel and fields,
// tool bars and items, button, menu, grid with columns, store and paging tool bar). Every
// component renders, the page logs no error, and a button click and a menu item click reach
// their server-side handlers. It also reports which wrapped JS classes Ext JS 6.2 lacks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useServerAndBrowser, watchErrors } from "./support.mjs";

const context = useServerAndBrowser("EXT_WRAPPERS_TEST_SERVER");

// The components the page declares, by id, with the Ext JS 6.2 class each must become.
const components = {
  page: "Ext.panel.Panel", toolbar: "Ext.toolbar.Toolbar", menuButton: "Ext.button.Button",
  textItem: "Ext.toolbar.TextItem", window: "Ext.window.Window", tabs: "Ext.tab.Panel",
  form: "Ext.form.Panel", name: "Ext.form.field.Text", number: "Ext.form.field.Number",
  date: "Ext.form.field.Date", time: "Ext.form.field.Time", combo: "Ext.form.field.ComboBox",
  memo: "Ext.form.field.TextArea", status: "Ext.form.Label", go: "Ext.button.Button",
  grid: "Ext.grid.Panel", paging: "Ext.toolbar.Paging",
};

test("the wrapped classes render with Ext JS 6.2 and events reach the server", async () => {
  const page = await context.browser.newPage();
  const errors = watchErrors(page);
  await page.goto(`http://127.0.0.1:${context.port}/`);
  assert.ok((await page.evaluate(() => Ext.getVersion().version)).startsWith("6.2.0"));
  await page.waitForFunction(() => Ext.getCmp("window") && Ext.getCmp("window").rendered);

  const state = await page.evaluate((ids) => Object.fromEntries(Object.keys(ids).map((id) => {
    const c = Ext.getCmp(id);
    return [id, c ? { cls: Ext.getClassName(c), rendered: !!c.rendered } : null];
  })), components);
  for (const [id, cls] of Object.entries(components)) {
    assert.ok(state[id], `component ${id} exists`);
    assert.equal(state[id].cls, cls, `class of ${id}`);
    assert.ok(state[id].rendered, `${id} rendered`);
  }
  assert.ok(await page.evaluate(() => Ext.ComponentQuery.query("viewport").length === 1));
  // The grid shows the store's rows in its two columns; the paging tool bar is docked below.
  assert.equal(await page.evaluate(() => Ext.getCmp("grid").getStore().getCount()), 3);
  assert.deepEqual(await page.evaluate(() => Ext.getCmp("grid").getColumns().map((c) => c.text)),
                   ["Name", "Size"]);
  assert.equal(await page.evaluate(() => Ext.getCmp("grid").getColumns()[1].align), "right");
  assert.equal(await page.evaluate(() => Ext.getCmp("number").getValue()), 42);
  assert.equal(await page.evaluate(() => Ext.getCmp("status").el.dom.textContent), "ready");

  // A click runs the button's server-side handler, whose reply sets the text field.
  await page.click("#go");
  await page.waitForFunction(() => Ext.getCmp("name").getValue() === "clicked");
  // The tool bar button opens its menu; the item's click reaches its handler.
  await page.click("#menuButton");
  await page.waitForFunction(() => Ext.getCmp("menu").isVisible());
  await page.click("#menuOpen");
  await page.waitForFunction(() => Ext.getCmp("status").el.dom.textContent === "menu clicked");

  await page.evaluate(() => Ext.getCmp("tabs").setActiveTab(1));
  await page.waitForFunction(() => Ext.getCmp("grid").isVisible());
  assert.deepEqual(errors, []);
  await page.close();
});

// Every JS class and global the wrappers name, looked up in Ext JS 6.2: the ones missing are
// printed for the record (the wrappers keep the names the framework was written against).
const wrappedNames = [
  "Ext.util.Observable", "Ext.util.TaskRunner", "Ext.util.MixedCollection", "Ext.util.JSON",
  "Ext.util.Functions", "Ext.util.TextMetrics", "Ext.util.Cookies", "Ext.util.CSS",
  "Ext.util.Format", "Ext.FlashProxy", "Ext.Loader", "Ext.EventManager", "Ext.EventObject",
  "Ext.MessageBox", "Ext.QuickTips", "Ext.ComponentMgr", "Ext.DomHelper", "Ext.DomQuery",
  "Ext.TaskMgr", "Ext.History", "Ext.Direct", "Ext.WindowGroup", "Ext.WindowMgr", "Ext.StoreMgr",
  "Ext.Ajax", "Ext.Direct.Transaction", "Ext.Element", "Ext.Template", "Ext.XTemplate",
  "Ext.KeyNav", "Ext.Component", "Ext.Container", "Ext.Toolbar.Item", "Ext.Button",
  "Ext.Viewport", "Ext.Panel", "Ext.Toolbar", "Ext.PagingToolbar", "Ext.Toolbar.Separator",
  "Ext.Toolbar.Spacer", "Ext.Toolbar.TextItem", "Ext.TabPanel", "Ext.Window", "Ext.menu.MenuMgr",
  "Ext.menu.BaseItem", "Ext.menu.Separator", "Ext.menu.Item", "Ext.menu.Menu", "Ext.data.Record",
  "Ext.data.Field", "Ext.data.DataProxy", "Ext.data.DataReader", "Ext.data.DataWriter",
  "Ext.data.Store", "Ext.data.ArrayStore", "Ext.data.SortTypes", "Ext.data.Types", "Ext.data.Api",
  "Ext.dd.DragDrop", "Ext.dd.DragDropMgr", "Ext.dd.ScrollManager", "Ext.dd.Registry",
  "Ext.grid.Column", "Ext.grid.ColumnModel", "Ext.grid.AbstractSelectionModel",
  "Ext.selection.RowModel", "Ext.selection.CellModel", "Ext.grid.GridPanel",
  "Ext.grid.EditorGridPanel", "Ext.form.VTypes", "Ext.form.Field", "Ext.form.Label",
  "Ext.form.TextField", "Ext.form.Hidden", "Ext.form.TextArea", "Ext.form.TriggerField",
  "Ext.form.NumberField", "Ext.form.FieldSet", "Ext.form.FormPanel", "Ext.form.DateField",
  "Ext.form.ComboBox", "Ext.form.TimeField", "Ext.DataView", "Ext.Editor", "Ext.Error",
  "Ext.CompositeElementLite", "Ext.CompositeElement",
];

test("which wrapped names Ext JS 6.2 still resolves", async () => {
  const page = await context.browser.newPage();
  await page.goto(`http://127.0.0.1:${context.port}/`);
  await page.waitForFunction(() => window.Ext && Ext.isReady);
  const missing = await page.evaluate((names) => names.filter((n) => {
    try {
      return !Ext.ClassManager.get(n) && Ext.ClassManager.getByAlias(n) === undefined && !eval(n);
    } catch (e) {
      return true;
    }
  }), wrappedNames);
  console.log(`Ext JS 6.2 lacks ${missing.length} of ${wrappedNames.length} wrapped names: ${missing.join(", ")}`);
  // The classes the framework and the controls declare must all be there.
  for (const used of ["Ext.Window", "Ext.form.FormPanel", "Ext.Viewport", "Ext.Panel", "Ext.Toolbar",
                      "Ext.Button", "Ext.menu.Menu", "Ext.menu.Item", "Ext.form.TextField",
                      "Ext.form.NumberField", "Ext.form.DateField", "Ext.form.TimeField",
                      "Ext.form.ComboBox", "Ext.form.TextArea", "Ext.form.Label", "Ext.grid.GridPanel",
                      "Ext.grid.Column", "Ext.PagingToolbar", "Ext.data.Store", "Ext.TabPanel"]) {
    assert.ok(!missing.includes(used), `${used} resolves`);
  }
  await page.close();
});
